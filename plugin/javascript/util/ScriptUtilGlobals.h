// The one place the window, utility and constant globals are added to an
// engine; the plug-in's ScriptSetup::addGlobals calls it. Objects made by
// other parts of the plug-in (list views, files, FTP, XML parsers, images)
// come in as extra functions of window and myutil.
#pragma once

#include <vector>

#include "plugin/javascript/core/TJSObject.h"

namespace mirvanel {

struct ScriptUtilExtras {
  std::vector<TJSObject::FunctionSpec> window;  // newlistview
  std::vector<TJSObject::FunctionSpec> myutil;  // newfile, newxmlparser, newftp, newimage
};

class ScriptUtilGlobals {
public:
  static bool Add(TJSEngine& engine, const ScriptUtilExtras& extras = {});
};

}  // namespace mirvanel
