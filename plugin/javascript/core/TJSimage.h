// The script's picture object (myutil.newimage): type, size and dimensions
// of a picture file.
#pragma once

#include <jsapi.h>

#include "plugin/javascript/core/TImageInfo.h"
#include "plugin/javascript/core/TJSMadeObject.h"

namespace mirvanel {

class TJSimage : public TJSMadeObject {
public:
  // myutil.newimage: a new picture object; null outside a run.
  static bool New(JSContext* cx, unsigned argc, JS::Value* vp);

  TImageInfo info;
};

}  // namespace mirvanel
