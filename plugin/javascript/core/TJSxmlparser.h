// The script's XML parser (myutil.newxmlparser): a pull scanner over the
// host's parser service, asked for when the object is made. Without the
// service no object is made.
#pragma once

#include <jsapi.h>

#include "common/ComPtr.h"
#include "common/PluginInterfaces.h"
#include "plugin/javascript/core/TJSMadeObject.h"

namespace mirvanel {

class TJSxmlparser : public TJSMadeObject {
public:
  explicit TJSxmlparser(ComPtr<IXMLParsePlugin_V1> parser) : parser(std::move(parser)) {}

  // myutil.newxmlparser: a new parser; null outside a run or when the host
  // gives no parser service.
  static bool New(JSContext* cx, unsigned argc, JS::Value* vp);

  ComPtr<IXMLParsePlugin_V1> parser;
};

}  // namespace mirvanel
