#include "engine/VersionNumber.h"

namespace mirvanel {

std::optional<VersionNumber> VersionNumber::Parse(std::string_view text) {
  VersionNumber v;
  if (text.empty()) return v;
  std::size_t field = 0;
  std::size_t pos = 0;
  while (true) {
    // Reached only when a fifth field starts: "1.2.3.4.5" fails here after four parts.
    if (field == v.parts.size()) return std::nullopt;
    std::uint64_t n = 0;
    std::size_t start = pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      n = n * 10 + std::uint64_t(text[pos] - '0');
      if (n > UINT32_MAX) return std::nullopt;
      ++pos;
    }
    // An empty field, as in "1..2" or a trailing dot, has no digits.
    if (pos == start) return std::nullopt;
    v.parts[field++] = std::uint32_t(n);
    if (pos == text.size()) return v;
    if (text[pos] != '.') return std::nullopt;
    ++pos;
  }
}

std::string VersionNumber::ToString() const {
  return std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." + std::to_string(parts[2]) + "." +
         std::to_string(parts[3]);
}

}  // namespace mirvanel
