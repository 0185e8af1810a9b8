// What the network, file, XML, picture and list objects add to a script
// engine, in one place: the global myhttp, and the factories that myutil
// (newfile, newftp, newxmlparser, newimage) and window (newlistview) list in
// their function tables. Each factory gives null outside a run.
#pragma once

#include <jsapi.h>

#include "plugin/javascript/core/TJSFileopen.h"
#include "plugin/javascript/core/TJSftp.h"
#include "plugin/javascript/core/TJSimage.h"
#include "plugin/javascript/core/TJSlistview.h"
#include "plugin/javascript/core/TJSxmlparser.h"
#include "plugin/javascript/core/Tmyhttp.h"

namespace mirvanel {

struct ScriptNetObjects {
  static constexpr JSNative newfile = &TJSFileopen::New;
  static constexpr JSNative newftp = &TJSftp::New;
  static constexpr JSNative newxmlparser = &TJSxmlparser::New;
  static constexpr JSNative newimage = &TJSimage::New;
  static constexpr JSNative newlistview = &TJSlistview::New;

  // The global myhttp, backed by the manager window's client.
  static bool AddGlobals(TJSEngine& engine, Tmyhttp& http) { return Tmyhttp::Add(engine, http); }
};

}  // namespace mirvanel
