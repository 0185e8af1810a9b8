// Code page 949 decoding from a table filled once from the system converter.
// The converter is not asked per text: on some byte pairs (A2 E8) it reports
// an error after consuming both bytes, so where to resume cannot be read from it.
#pragma once

#include <string>
#include <string_view>

namespace mirvanel {

class Cp949Table {
public:
  static const Cp949Table& Get();

  // Undecodable bytes become U+FFFD one byte at a time, and decoding goes on
  // at the next byte, so a broken pair never swallows the character after it.
  std::string ToUtf8(std::string_view bytes) const;

private:
  Cp949Table();

  // 0 = no character. Index: lead byte * 256 + trail byte; singles at lead 0.
  char32_t pairs_[256 * 256] = {};
  char32_t singles_[256] = {};
};

}  // namespace mirvanel
