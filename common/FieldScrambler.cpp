/*
 * Scrambles bytes with an autokey XOR written as upper-case hex, and undoes it. Each byte is XORed
 * with the key's high byte, and then NextKey advances the key from the scrambled byte. Decryption
 * sees the same scrambled bytes, so it rebuilds the same key sequence.
 */
#include "FieldScrambler.h"

namespace mirvanel {
namespace {

constexpr std::uint16_t kMultiplier = 0x1B3F;
constexpr std::uint16_t kAddend = 0x4C6D;

// Both directions advance the key with the scrambled byte, so they stay in step.
std::uint16_t NextKey(std::uint16_t key, unsigned char scrambled) {
  unsigned k = key;
  k = (k + scrambled) & 0xFFFFu;
  k = (k * kMultiplier) & 0xFFFFu;
  k = (k + kAddend) & 0xFFFFu;
  return static_cast<std::uint16_t>(k);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string StrToHex(std::string_view bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

std::string HexToStr(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 2);
  // The test i + 1 < size stops before a lone last character. For example, "4a7" gives the single
  // byte 0x4A, "4g" gives an empty result, and an empty text gives an empty result.
  for (size_t i = 0; i + 1 < text.size(); i += 2) {
    int hi = HexValue(text[i]);
    int lo = HexValue(text[i + 1]);
    if (hi < 0 || lo < 0) return {};
    out += static_cast<char>(hi * 16 + lo);
  }
  return out;
}

std::string EncryptStr(std::string_view bytes, std::uint16_t key) {
  std::string scrambled;
  scrambled.reserve(bytes.size());
  for (unsigned char p : bytes) {
    auto c = static_cast<unsigned char>(p ^ (key >> 8));
    scrambled += static_cast<char>(c);
    key = NextKey(key, c);
  }
  return StrToHex(scrambled);
}

std::string DecryptStr(std::string_view text, std::uint16_t key) {
  std::string plain = HexToStr(text);
  for (char& ch : plain) {
    // c keeps the scrambled byte because the key must advance from it after ch has been
    // overwritten with the plain byte.
    auto c = static_cast<unsigned char>(ch);
    ch = static_cast<char>(c ^ (key >> 8));
    key = NextKey(key, c);
  }
  return plain;
}

}  // namespace mirvanel
