// A file version "a.b.c.d" as four numbers. Versions are compared by number,
// never as text: 1.0.10.0 is newer than 1.0.9.0.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mirvanel {

struct VersionNumber {
  std::array<std::uint32_t, 4> parts{};

  // Up to four dot-separated decimal numbers; missing ones count as 0 ("1.2"
  // is 1.2.0.0, "" is 0.0.0.0). Anything else (blanks, letters, a fifth
  // number, an empty field, a number past 32 bits) is not a version.
  static std::optional<VersionNumber> Parse(std::string_view text);

  std::string ToString() const;

  friend auto operator<=>(const VersionNumber&, const VersionNumber&) = default;
};

}  // namespace mirvanel
