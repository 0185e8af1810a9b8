// A published byte string: each byte one character (0-255), so a script
// sees binary data unchanged. Used for blocks handed to script hooks.
#pragma once

#include <string>
#include <string_view>

#include "plugin/javascript/core/TJSBase.h"

namespace mirvanel {

class T_JSString : public TJSBase {
public:
  T_JSString(TJSEngine& engine, std::string value = {}, std::string name = {}, TJSObject* parent = nullptr);

  void Attach() override;
  const std::string& get() const { return v_; }
  void set(std::string_view bytes);

  // A new script string of the bytes; false with an exception pending when out of memory.
  static bool NewByteString(JSContext* cx, std::string_view bytes, JS::MutableHandleValue out);
  // The low byte of each of a script string's characters.
  static bool ByteStringBytes(JSContext* cx, JSString* str, std::string& out);

private:
  std::string v_;
};

}  // namespace mirvanel
