// myutil.format's own formatter. It reads the directives itself
// ("%" [index ":"] ["-"] [width] ["." precision] type, "*" taking a width or
// precision from the values, "%%" a percent sign) and builds every piece, so
// a script's text never reaches printf.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace mirvanel {

class ScriptFormat {
public:
  using Value = std::variant<std::string, std::int32_t, double>;

  // Types: d u x (integers), e f g n m (numbers; integers are taken too),
  // s (texts). Invalid (with the error text) when a directive is malformed,
  // has no value or a value of another kind; TooLong when the text would grow
  // beyond maxBytes.
  enum class Result { Ok, Invalid, TooLong };
  static Result Format(const std::string& format, const std::vector<Value>& values, std::string& out,
                     std::string& error, std::size_t maxBytes);
};

}  // namespace mirvanel
