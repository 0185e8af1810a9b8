// The zip object myutil.newzip makes: a TSkinZip with its archive names and
// extraction switches as properties, its work as functions, and the script's
// hooks ZipOnListFile, ZipOnUnzipFile and ZipOnProgress (functions the script
// puts on the object) called while it works. Without a job nothing is read
// or written.
#pragma once

#include <jsapi.h>

#include <vector>

#include "plugin/javascript/core/TJSObject.h"
#include "plugin/javascript/util/ScriptObjectHolder.h"
#include "plugin/javascript/util/TSkinZip.h"

namespace mirvanel {

class TJSzip : public ScriptObjectHolder::Native {
public:
  // newzip for myutil.
  static const std::vector<TJSObject::FunctionSpec>& Functions();
  static JSObject* NewObject(JSContext* cx);

  TSkinZip zip;
  // Set while the component works: hooks may not rename its archives then.
  bool busy = false;
};

}  // namespace mirvanel
