/*
 * Renders a format string against typed values without handing script text to printf: literal
 * bytes are copied, and each directive is parsed by hand and its value turned into a piece by
 * type-specific code. One cursor, next, walks the values; each "*" and each conversion take from
 * it, and an index before ":" moves it. Width and precision are capped while parsing, and the
 * output is checked after every piece, so Format returns TooLong as soon as the text passes
 * maxBytes. On failure, out keeps the text built so far.
 */
#include "plugin/javascript/util/ScriptFormat.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace mirvanel {

namespace {

// Quotes the directive from its "%" through the byte at the current position.
std::string Invalid(const std::string& directive) {
  return "Format '" + directive + "' invalid or incompatible with argument";
}

// Digits of a whole number with "," every three digits.
std::string Grouped(const std::string& digits) {
  std::string out;
  int n = static_cast<int>(digits.size());
  for (int i = 0; i < n; ++i) {
    // A comma precedes each digit whose remaining count, itself included, is a multiple of three:
    // "1234567" (n=7) gets commas before i=1 and i=4, giving "1,234,567".
    if (i > 0 && (n - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string Fixed(double v, int precision) {
  // Measures first, then writes into a string of exactly that size; the terminator snprintf adds
  // lands on the string's own.
  int size = std::snprintf(nullptr, 0, "%.*f", precision, v);
  std::string s(static_cast<std::size_t>(size), '\0');
  std::snprintf(s.data(), s.size() + 1, "%.*f", precision, v);
  return s;
}

std::string FloatText(char type, double v, int precision) {
  if (std::isnan(v)) return "NAN";
  if (std::isinf(v)) return v > 0 ? "INF" : "-INF";
  switch (type) {
    case 'e': {
      // Mantissa with precision digits in all, exponent sign and three digits.
      int p = precision < 0 ? 15 : std::max(1, std::min(precision, 18));
      char buf[64];
      // Precision counts significant digits, so p-1 decimals are asked for: p=3 and 12345 give
      // "1.23E+04", and the exponent is then padded after its sign to "1.23E+004".
      std::snprintf(buf, sizeof buf, "%.*E", p - 1, v);
      std::string s = buf;
      auto e = s.find('E');
      std::string exp = s.substr(e + 2);
      while (exp.size() < 3) exp.insert(exp.begin(), '0');
      return s.substr(0, e + 2) + exp;
    }
    case 'f':
      return Fixed(v, precision < 0 ? 2 : std::min(precision, 18));
    case 'g': {
      int p = precision < 0 ? 15 : std::max(1, std::min(precision, 18));
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.*G", p, v);
      return buf;
    }
    // Example: -1234567.5 at default precision becomes "-1234567.50" from Fixed; the sign is split
    // off and the whole part grouped, giving "-1,234,567.50".
    default: {  // n, m: fixed with thousands separators
      std::string s = Fixed(v, precision < 0 ? 2 : std::min(precision, 18));
      bool negative = !s.empty() && s[0] == '-';
      if (negative) s.erase(0, 1);
      auto dot = s.find('.');
      std::string whole = s.substr(0, dot);
      std::string out = negative ? "-" : "";
      out += Grouped(whole);
      if (dot != std::string::npos) out.append(s, dot, std::string::npos);
      return out;
    }
  }
}

}  // namespace

ScriptFormat::Result ScriptFormat::Format(const std::string& format, const std::vector<Value>& values, std::string& out,
                          std::string& error, std::size_t maxBytes) {
  out.clear();
  std::size_t next = 0;  // the next value taken
  std::size_t i = 0;
  const std::size_t n = format.size();
  while (i < n) {
    char c = format[i];
    if (c != '%') {
      out += c;
      ++i;
      continue;
    }
    std::size_t start = i++;
    // "%%" consumes no value.
    if (i < n && format[i] == '%') {
      out += '%';
      ++i;
      continue;
    }
    auto directive = [&] { return format.substr(start, std::min(i + 1, n) - start); };
    // A number, or "*" taking the next value; -1 when absent.
    auto readNumber = [&](long long& value) -> bool {
      value = -1;
      if (i < n && format[i] == '*') {
        ++i;
        // A negative "*" value counts as absent.
        if (next >= values.size() || !std::holds_alternative<std::int32_t>(values[next])) return false;
        value = std::get<std::int32_t>(values[next++]);
        if (value < 0) value = -1;
        return true;
      }
      if (i < n && format[i] >= '0' && format[i] <= '9') {
        value = 0;
        while (i < n && format[i] >= '0' && format[i] <= '9') {
          value = value * 10 + (format[i++] - '0');
          // Clamping to maxBytes+1 keeps a long digit run from overflowing and still trips the
          // size check.
          if (value > static_cast<long long>(maxBytes)) value = static_cast<long long>(maxBytes) + 1;
        }
      }
      return true;
    };
    long long number = -1;
    if (!readNumber(number)) {
      error = Invalid(directive());
      return Result::Invalid;
    }
    // A number before ":" is an index, not a width: "%1:s %0:s" with "a", "b" gives "b a".
    if (i < n && format[i] == ':') {
      if (number < 0 || number >= static_cast<long long>(values.size())) {
        error = Invalid(directive());
        return Result::Invalid;
      }
      next = static_cast<std::size_t>(number);
      ++i;
      number = -1;
    }
    bool left = false;
    if (i < n && format[i] == '-') {
      left = true;
      ++i;
    }
    long long width = number;
    if (!left && number < 0 && !readNumber(width)) {
      error = Invalid(directive());
      return Result::Invalid;
    }
    if (left && !readNumber(width)) {
      error = Invalid(directive());
      return Result::Invalid;
    }
    long long precision = -1;
    if (i < n && format[i] == '.') {
      ++i;
      if (!readNumber(precision)) {
        error = Invalid(directive());
        return Result::Invalid;
      }
      // A "." with no digits, or a negative "*", means precision 0.
      if (precision < 0) precision = 0;
    }
    if (i >= n) {
      error = Invalid(directive());
      return Result::Invalid;
    }
    char type = static_cast<char>(std::tolower(static_cast<unsigned char>(format[i])));
    std::string dir = directive();
    ++i;
    // This check comes before the type is validated, so an oversized width gives TooLong even for
    // an unknown type.
    if (width > static_cast<long long>(maxBytes) || precision > static_cast<long long>(maxBytes)) {
      return Result::TooLong;
    }
    if (next >= values.size()) {
      error = "No argument for format '" + dir + "'";
      return Result::Invalid;
    }
    const Value& v = values[next++];
    std::string piece;
    switch (type) {
      case 'd':
      case 'u':
      case 'x': {
        if (!std::holds_alternative<std::int32_t>(v)) {
          error = Invalid(dir);
          return Result::Invalid;
        }
        std::int32_t iv = std::get<std::int32_t>(v);
        std::string digits;
        bool negative = false;
        if (type == 'x') {
          char buf[16];
          // x and u print the bits as unsigned: -1 gives "FFFFFFFF" and "4294967295".
          std::snprintf(buf, sizeof buf, "%X", static_cast<std::uint32_t>(iv));
          digits = buf;
        } else if (type == 'u') {
          digits = std::to_string(static_cast<std::uint32_t>(iv));
        } else {
          negative = iv < 0;
          // Widening before llabs keeps -2147483648 from overflowing.
          digits = std::to_string(std::llabs(static_cast<long long>(iv)));
        }
        // Zeros go between the sign and the digits: %.5d of -42 gives "-00042".
        if (precision > 0 && static_cast<long long>(digits.size()) < precision)
          digits.insert(0, static_cast<std::size_t>(precision) - digits.size(), '0');
        piece = (negative ? "-" : "") + digits;
        break;
      }
      case 'e':
      case 'f':
      case 'g':
      case 'n':
      case 'm': {
        double dv;
        if (std::holds_alternative<double>(v))
          dv = std::get<double>(v);
        else if (std::holds_alternative<std::int32_t>(v))
          dv = std::get<std::int32_t>(v);
        else {
          error = Invalid(dir);
          return Result::Invalid;
        }
        // A precision of -1 makes FloatText use its per-type default.
        piece = FloatText(type, dv, static_cast<int>(precision));
        break;
      }
      case 's': {
        if (!std::holds_alternative<std::string>(v)) {
          error = Invalid(dir);
          return Result::Invalid;
        }
        piece = std::get<std::string>(v);
        // Precision cuts the text to that many bytes: %.3s of "abcdef" gives "abc".
        if (precision >= 0 && static_cast<long long>(piece.size()) > precision)
          piece.resize(static_cast<std::size_t>(precision));
        break;
      }
      default:
        error = Invalid(dir);
        return Result::Invalid;
    }
    // Blank padding goes on the right after "-" and on the left otherwise: %-5d of 42 gives "42
    // ".
    if (width > static_cast<long long>(piece.size())) {
      std::string pad(static_cast<std::size_t>(width) - piece.size(), ' ');
      piece = left ? piece + pad : pad + piece;
    }
    out += piece;
    if (out.size() > maxBytes) {
      return Result::TooLong;
    }
  }
  return Result::Ok;
}

}  // namespace mirvanel
