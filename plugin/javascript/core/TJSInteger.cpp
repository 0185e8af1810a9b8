/*
 * Keeps an int32 and its script value together: each change rewrites value_ and publishes it
 * again.
 */
#include "plugin/javascript/core/TJSInteger.h"

#include "plugin/javascript/core/JSConvert.h"
#include "plugin/javascript/core/TJSEngine.h"

namespace mirvanel {

TJSInteger::TJSInteger(TJSEngine& engine, std::int32_t value, std::string name, TJSObject* parent)
    : TJSBase(engine, std::move(name), parent), v_(std::move(value)) {
  Attach();
}

void TJSInteger::Attach() {
  value_.setInt32(v_);
  publish();
}

void TJSInteger::set(std::int32_t value) {
  v_ = std::move(value);
  Attach();
}

}  // namespace mirvanel
