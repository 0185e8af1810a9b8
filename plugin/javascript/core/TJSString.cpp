/*
 * Keeps the native UTF-8 text and rebuilds the script string from it on construction and on every
 * set, publishing null whenever the engine cannot make the string.
 */
#include "plugin/javascript/core/TJSString.h"

#include "plugin/javascript/core/JSConvert.h"
#include "plugin/javascript/core/TJSEngine.h"

namespace mirvanel {

TJSString::TJSString(TJSEngine& engine, std::string value, std::string name, TJSObject* parent)
    : TJSBase(engine, std::move(name), parent), v_(std::move(value)) {
  Attach();
}

void TJSString::Attach() {
  if (!JSConvert::NewString(cx(), v_, &value_)) {
    engine_.reportPendingException();
    value_.setNull();
  }
  publish();
}

void TJSString::set(std::string value) {
  v_ = std::move(value);
  Attach();
}

}  // namespace mirvanel
