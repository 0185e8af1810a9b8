// The list writer's side of scrambled lines, for building test lists.
#pragma once

#include <cstdint>
#include <string>

namespace mirvanel::test {

inline std::string EncryptStr(const std::string& text, uint16_t key) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  uint16_t k = key;
  for (unsigned char p : text) {
    auto c = static_cast<uint8_t>(p ^ (k >> 8));
    out.push_back(hex[c >> 4]);
    out.push_back(hex[c & 15]);
    k = static_cast<uint16_t>(static_cast<uint16_t>(static_cast<uint16_t>(k + c) * 0x1B3Fu) + 0x4C6Du);
  }
  return out;
}

}  // namespace mirvanel::test
