/*
 * Holds a bool and republishes it as a script boolean on construction and on each set, with Attach
 * rebuilding value_ from v_ every time.
 */
#include "plugin/javascript/core/TJSBoolean.h"

#include "plugin/javascript/core/JSConvert.h"
#include "plugin/javascript/core/TJSEngine.h"

namespace mirvanel {

TJSBoolean::TJSBoolean(TJSEngine& engine, bool value, std::string name, TJSObject* parent)
    : TJSBase(engine, std::move(name), parent), v_(std::move(value)) {
  Attach();
}

void TJSBoolean::Attach() {
  value_.setBoolean(v_);
  publish();
}

void TJSBoolean::set(bool value) {
  v_ = std::move(value);
  Attach();
}

}  // namespace mirvanel
