// A wrapper around a script function, called with its parent object as this.
#pragma once

#include <jsapi.h>

#include <string>
#include <vector>

#include "plugin/javascript/core/TJSBase.h"

namespace mirvanel {

class TJSFunction : public TJSBase {
public:
  // function: an existing function object, or null to define a native one of
  // the name on the parent's object.
  TJSFunction(TJSEngine& engine, JSObject* function, std::string name, TJSObject* parent,
              JSNative native = nullptr, unsigned nargs = 0);

  void Attach() override;
  bool defined() const { return value_.isObject(); }

  // On success result is the returned value; on failure null.
  bool call(const std::vector<TJSBase*>& args, JS::MutableHandleValue result);

private:
  JSNative native_;
  unsigned nargs_;
};

}  // namespace mirvanel
