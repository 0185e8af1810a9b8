#include "plugin/javascript/core/TJSDouble.h"

#include "plugin/javascript/core/JSConvert.h"
#include "plugin/javascript/core/TJSEngine.h"

namespace mirvanel {

TJSDouble::TJSDouble(TJSEngine& engine, double value, std::string name, TJSObject* parent)
    : TJSBase(engine, std::move(name), parent), v_(std::move(value)) {
  Attach();
}

void TJSDouble::Attach() {
  value_.setDouble(v_);
  publish();
}

void TJSDouble::set(double value) {
  v_ = std::move(value);
  Attach();
}

}  // namespace mirvanel
