#include "updater/ListHelpers.h"

namespace mirvanel::updater {
namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

void SplitString(std::string_view text, std::vector<std::string>& list, char delimiter) {
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != delimiter) continue;
    list.emplace_back(text.substr(start, i - start));
    start = i + 1;
  }
  if (start < text.size()) list.emplace_back(text.substr(start));
}

std::string DecryptStr(std::string_view hex, uint16_t key) {
  std::string out;
  out.reserve(hex.size() / 2);
  uint16_t k = key;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
    if (hi < 0 || lo < 0) return {};
    auto c = static_cast<uint8_t>(hi * 16 + lo);
    out.push_back(static_cast<char>(c ^ static_cast<uint8_t>(k >> 8)));
    k = static_cast<uint16_t>(k + c);
    k = static_cast<uint16_t>(k * 0x1B3Fu);
    k = static_cast<uint16_t>(k + 0x4C6Du);
  }
  return out;
}

}  // namespace mirvanel::updater
