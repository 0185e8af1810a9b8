/*
 * Turns script values, property keys and call arguments into UTF-8 texts and 32-bit integers for
 * the natives, and texts into script strings. A failed conversion gives empty text or a default
 * instead of leaving an exception pending; the exception is making a new string, which returns
 * false.
 */
#include "plugin/javascript/core/JSConvert.h"

#include <js/CharacterEncoding.h>
#include <js/Conversions.h>
#include <js/String.h>
#include <js/Symbol.h>

#include <cmath>
#include <cstdio>
#include <limits>

#include "platform/TextCodec.h"

namespace mirvanel {

std::string JSConvert::NumberText(double value) {
  // Whole values within 32 bits print as plain decimals; -0 is not one of them, so it goes on to
  // %.15G and prints as -0.
  if (IsInteger(JS::NumberValue(value))) return std::to_string(static_cast<std::int32_t>(value));
  // Fifteen significant digits, exponent without "+" or leading zeros:
  // 1.5, 1E20, 1E-7, as the program has always printed numbers.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.15G", value);
  std::string s = buf;
  // For example, 1e20 first prints as 1E+20 and 1e-7 as 1E-07; stripping the sign and the leading
  // zeros below leaves 1E20 and 1E-7.
  auto e = s.find('E');
  if (e == std::string::npos) return s;
  std::string mantissa = s.substr(0, e);
  std::string exp = s.substr(e + 1);
  bool negative = !exp.empty() && exp[0] == '-';
  if (!exp.empty() && (exp[0] == '+' || exp[0] == '-')) exp.erase(0, 1);
  while (exp.size() > 1 && exp[0] == '0') exp.erase(0, 1);
  return mantissa + "E" + (negative ? "-" : "") + exp;
}

// The whole text, NUL characters included: a text cut at its first NUL
// would pass a check the rest of it fails.
std::string JSConvert::StringText(JSContext* cx, JSString* str) {
  if (!str) return {};
  JS::RootedString s(cx, str);
  JSLinearString* linear = JS_EnsureLinearString(cx, s);
  if (!linear) {
    JS_ClearPendingException(cx);
    return {};
  }
  // The deflated length sizes the buffer first; the resize then keeps only what the deflation
  // actually wrote.
  std::string out(JS::GetDeflatedUTF8StringLength(linear), '\0');
  out.resize(JS::DeflateStringToUTF8Buffer(linear, mozilla::Span<char>(out.data(), out.size())));
  return out;
}

std::string JSConvert::ToText(JSContext* cx, JS::HandleValue value) {
  if (value.isString()) return StringText(cx, value.toString());
  if (value.isNumber()) return NumberText(value.toNumber());
  if (value.isBoolean()) return value.toBoolean() ? "True" : "False";
  return {};
}

bool JSConvert::NewString(JSContext* cx, const std::string& text, JS::MutableHandleValue out) {
  // Text that is not valid UTF-8 is taken as exchange text and converted before the string is
  // made.
  std::string utf8 = IsValidUtf8(text) ? text : FromExchangeText(text);
  JSString* s = JS_NewStringCopyUTF8N(cx, JS::UTF8Chars(utf8.data(), utf8.size()));
  if (!s) return false;
  out.setString(s);
  return true;
}

bool JSConvert::NameToId(JSContext* cx, const std::string& name, JS::MutableHandleId id) {
  JS::RootedValue v(cx);
  if (!NewString(cx, name, &v)) return false;
  JS::RootedString s(cx, v.toString());
  return JS_StringToId(cx, s, id);
}

std::string JSConvert::IdText(JSContext* cx, JS::HandleId id) {
  if (id.isString()) return StringText(cx, id.toString());
  if (id.isInt()) return std::to_string(id.toInt());
  if (id.isSymbol()) {
    JS::RootedSymbol sym(cx, id.toSymbol());
    // StringText gives empty text for a null description.
    return StringText(cx, JS::GetSymbolDescription(sym));
  }
  return {};
}

bool JSConvert::IsInteger(const JS::Value& value) {
  if (value.isInt32()) return true;
  if (!value.isDouble()) return false;
  double d = value.toDouble();
  // -0 is refused because an int32 cannot hold it; 3.0 stored as a double passes, while 2.5 does
  // not.
  return std::isfinite(d) && d == std::trunc(d) && d >= std::numeric_limits<std::int32_t>::min() &&
         d <= std::numeric_limits<std::int32_t>::max() && !(d == 0 && std::signbit(d));
}

std::string JSConvert::TextArg(JSContext* cx, const JS::CallArgs& args, unsigned i, const std::string& def) {
  if (i >= args.length() || !args[i].isString()) return def;
  return StringText(cx, args[i].toString());
}

std::int32_t JSConvert::IntArg(const JS::CallArgs& args, unsigned i, std::int32_t def) {
  // The IsInteger test keeps the cast in range: 2.5, 1e10 or the string "3" give def instead.
  if (i >= args.length() || !IsInteger(args[i])) return def;
  return static_cast<std::int32_t>(args[i].toNumber());
}

bool JSConvert::FlagArg(const JS::CallArgs& args, unsigned i, bool def) {
  if (i >= args.length() || !args[i].isBoolean()) return def;
  return args[i].toBoolean();
}

}  // namespace mirvanel
