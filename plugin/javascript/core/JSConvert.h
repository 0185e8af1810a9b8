// Conversions between script values and the natives' texts and numbers. Texts
// are UTF-8 on the native side; bytes that are not UTF-8 are read as code page
// 949, as every text exchanged with other copies of the program is.
#pragma once

#include <jsapi.h>

#include <cstdint>
#include <string>

namespace mirvanel {

class JSConvert {
public:
  // The natives' text rule: a string as it is, an integer in decimal, other
  // numbers in general form, a Boolean "True" or "False", anything else "".
  static std::string ToText(JSContext* cx, JS::HandleValue value);
  static std::string NumberText(double value);

  // A script string's text; "" when it cannot be converted.
  static std::string StringText(JSContext* cx, JSString* str);

  // A new script string; false with an exception pending when out of memory.
  static bool NewString(JSContext* cx, const std::string& text, JS::MutableHandleValue out);

  // A property key from a UTF-8 name.
  static bool NameToId(JSContext* cx, const std::string& name, JS::MutableHandleId id);
  // The key as text (symbols give their description).
  static std::string IdText(JSContext* cx, JS::HandleId id);

  // A number that is a whole value within 32 bits.
  static bool IsInteger(const JS::Value& value);

  // Arguments taken by position: used only when of the named type.
  static std::string TextArg(JSContext* cx, const JS::CallArgs& args, unsigned i, const std::string& def = {});
  static std::int32_t IntArg(const JS::CallArgs& args, unsigned i, std::int32_t def = 0);
  static bool FlagArg(const JS::CallArgs& args, unsigned i, bool def = false);
};

}  // namespace mirvanel
