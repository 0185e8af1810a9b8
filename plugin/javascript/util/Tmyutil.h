// The global object "myutil": text, file, registry, date, process and dialog
// helpers for scripts. Its functions live by theme in MyutilText,
// MyutilFiles, MyutilRegistry and MyutilSystem.
#pragma once

#include <vector>

#include "plugin/javascript/core/TJSObject.h"

namespace mirvanel {

class Tmyutil {
public:
  // extra: functions other objects add (newfile, newxmlparser, newftp, newimage).
  static bool Add(TJSEngine& engine, const std::vector<TJSObject::FunctionSpec>& extra = {});
};

}  // namespace mirvanel
