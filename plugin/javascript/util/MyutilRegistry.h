// myutil's registry functions over the program's registry store. A root is
// one of the HKEY_ constants (numbers, not integers); a path is the key and
// the value name joined by "\". Without a job they do nothing.
#pragma once

#include <vector>

#include "plugin/javascript/core/TJSObject.h"

namespace mirvanel {

class MyutilRegistry {
public:
  static const std::vector<TJSObject::FunctionSpec>& Functions();
};

}  // namespace mirvanel
