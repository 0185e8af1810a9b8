// Interfaces across the plug-in boundary are identified by standard 16-byte
// GUIDs, written in their usual "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" form.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mirvanel {

// The fields follow the usual GUID split into one 32-bit, two 16-bit and eight single-byte parts;
// the static_assert checks there is no padding.
struct TGUID {
  std::uint32_t Data1;
  std::uint16_t Data2;
  std::uint16_t Data3;
  std::uint8_t Data4[8];

  // Compares field by field rather than as raw bytes, and is constexpr so GUID constants can be
  // compared at compile time.
  friend constexpr bool operator==(const TGUID& a, const TGUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
      if (a.Data4[i] != b.Data4[i]) return false;
    return true;
  }
};
static_assert(sizeof(TGUID) == 16);

namespace guid_detail {
constexpr unsigned HexDigit(char c) {
  if (c >= '0' && c <= '9') return unsigned(c - '0');
  if (c >= 'a' && c <= 'f') return unsigned(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return unsigned(c - 'A' + 10);
  // A throw reached during constant evaluation makes it ill-formed, so inside MakeGuid a bad digit
  // is a compile error, not a runtime exception.
  throw "GUID text holds a character that is not a hexadecimal digit";
}
constexpr std::uint32_t Hex(const char* s, int digits) {
  std::uint32_t v = 0;
  for (int i = 0; i < digits; ++i) v = v << 4 | HexDigit(s[i]);
  return v;
}
}  // namespace guid_detail

// Meant for constants: a malformed text fails to compile.
template <std::size_t N>
consteval TGUID MakeGuid(const char (&text)[N]) {
  // 39 is the 38 characters of the braced form plus the literal's terminating null.
  static_assert(N == 39, "GUID text must be {8-4-4-4-12}");
  if (text[0] != '{' || text[9] != '-' || text[14] != '-' || text[19] != '-' || text[24] != '-' || text[37] != '}')
    throw "GUID text must be {8-4-4-4-12}";
  using guid_detail::Hex;
  TGUID g{Hex(text + 1, 8), std::uint16_t(Hex(text + 10, 4)), std::uint16_t(Hex(text + 15, 4)), {}};
  g.Data4[0] = std::uint8_t(Hex(text + 20, 2));
  g.Data4[1] = std::uint8_t(Hex(text + 22, 2));
  // The fourth group sits at 20-23 and fills Data4[0..1]. The fifth starts at 25, after the dash
  // at 24, and fills six bytes.
  for (int i = 0; i < 6; ++i) g.Data4[2 + i] = std::uint8_t(Hex(text + 25 + 2 * i, 2));
  return g;
}

}  // namespace mirvanel
