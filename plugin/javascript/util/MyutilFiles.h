// myutil's file and folder functions. "/" and "\" both separate folders and
// folder names end in "/". Without a job (a script read for the list) the
// functions that change files do nothing.
#pragma once

#include <string>
#include <vector>

#include "plugin/javascript/core/TJSObject.h"

namespace mirvanel {

class MyutilFiles {
public:
  static const std::vector<TJSObject::FunctionSpec>& Functions();
};

}  // namespace mirvanel
