// The script object class "CBridge" that shows a native object to scripts.
// Kept apart because its handler derives from a library class and must be
// compiled without run-time type information; the behaviour is TJSBridge's.
#pragma once

#include <jsapi.h>

namespace mirvanel {

class TJSBridgeHandler {
public:
  // A new bridged object pointing at record, with proto as its prototype.
  static JSObject* NewProxy(JSContext* cx, void* record, JS::HandleObject proto);
  static bool IsBridge(JSObject* obj);
  static void* Record(JSObject* bridge);
  // The object holding the bridged object's method functions.
  static JSObject* Methods(JSObject* bridge);
  static void SetMethods(JSObject* bridge, JSObject* methods);
};

}  // namespace mirvanel
