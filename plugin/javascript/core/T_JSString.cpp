/*
 * Publishes a byte string to scripts. v_ keeps the bytes, and Attach rebuilds the script string
 * from them and publishes it after construction and after each set. The static helpers convert
 * between bytes and script strings at one character per byte.
 */
#include "plugin/javascript/core/T_JSString.h"

#include <js/String.h>

#include "plugin/javascript/core/TJSEngine.h"

namespace mirvanel {

T_JSString::T_JSString(TJSEngine& engine, std::string value, std::string name, TJSObject* parent)
    : TJSBase(engine, std::move(name), parent), v_(std::move(value)) {
  Attach();
}

void T_JSString::Attach() {
  // When no script string can be made, the pending exception goes to the engine's report and null
  // is published instead.
  if (!NewByteString(cx(), v_, &value_)) {
    engine_.reportPendingException();
    value_.setNull();
  }
  publish();
}

void T_JSString::set(std::string_view bytes) {
  v_.assign(bytes);
  Attach();
}

bool T_JSString::NewByteString(JSContext* cx, std::string_view bytes, JS::MutableHandleValue out) {
  JSString* s = JS_NewStringCopyN(cx, bytes.data(), bytes.size());
  if (!s) return false;
  out.setString(s);
  return true;
}

bool T_JSString::ByteStringBytes(JSContext* cx, JSString* str, std::string& out) {
  out.clear();
  if (!str) return true;
  JS::RootedString s(cx, str);
  // An empty string skips the encode call and counts as success.
  out.resize(JS_GetStringLength(s));
  return out.empty() || JS_EncodeStringToBuffer(cx, s, out.data(), out.size());
}

}  // namespace mirvanel
