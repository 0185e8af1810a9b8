// myutil's text functions. Texts are UTF-8 and positions and counts are in
// bytes, as the old 8-bit texts were; byte strings hold one character per byte.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "plugin/javascript/core/TJSObject.h"

namespace mirvanel {

class MyutilText {
public:
  static const std::vector<TJSObject::FunctionSpec>& Functions();

  // "*" stands for any run of bytes, everything else matches exactly; linear
  // in the lengths of text and pattern.
  static bool Matches(std::string_view text, std::string_view pattern);
  // Every section from a start marker through the next end marker removed
  // (markers found ignoring case); empty markers leave the text as it is.
  static std::string DeleteValue(std::string_view text, std::string_view start, std::string_view end);
  // "%uXXXX" a character, "%XX" a byte, "+" a blank.
  static std::string UrlDecode(std::string_view text);
};

}  // namespace mirvanel
