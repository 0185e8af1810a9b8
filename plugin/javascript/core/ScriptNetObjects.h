// What the network, file, XML, picture and list objects add to a script
// engine, in one place: the global myhttp, and the factories that myutil
// (newfile, newxmlparser, newftp, newimage) and window (newlistview) carry
// among their functions. Each factory gives null outside a run.
#pragma once

#include <vector>

#include "plugin/javascript/core/TJSFileopen.h"
#include "plugin/javascript/core/TJSObject.h"
#include "plugin/javascript/core/TJSftp.h"
#include "plugin/javascript/core/TJSimage.h"
#include "plugin/javascript/core/TJSlistview.h"
#include "plugin/javascript/core/TJSxmlparser.h"
#include "plugin/javascript/core/Tmyhttp.h"

namespace mirvanel {

struct ScriptNetObjects {
  static std::vector<TJSObject::FunctionSpec> MyutilFunctions() {
    return {{"newfile", &TJSFileopen::New, 0},
            {"newxmlparser", &TJSxmlparser::New, 0},
            {"newftp", &TJSftp::New, 0},
            {"newimage", &TJSimage::New, 0}};
  }
  static std::vector<TJSObject::FunctionSpec> WindowFunctions() { return {{"newlistview", &TJSlistview::New, 0}}; }

  // The global myhttp, backed by the manager window's client.
  static bool AddGlobals(TJSEngine& engine, Tmyhttp& http) { return Tmyhttp::Add(engine, http); }
};

}  // namespace mirvanel
