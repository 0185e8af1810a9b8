// Shows native objects to scripts ("CBridge"): published properties read and
// written by name, published methods as functions. Values are converted by the
// declared kinds. A name that is neither published nor found on the prototype
// chain is a TypeError naming it; a bridged object whose native side is gone
// ends the script with the texts the run shows in red.
#pragma once

#include <jsapi.h>
#include <js/PropertyDescriptor.h>

#include <string>

namespace mirvanel {

class TJSEngine;
class TJSObject;
class TPublishedObject;

class TJSBridge {
public:
  // A script object for the native as a child of parent (published under name
  // when it is not empty), with its wrapper; none when the engine refuses.
  static TJSObject* Expose(TJSEngine& engine, TJSObject* parent, TPublishedObject* native, const std::string& name);

  // The native side of a bridged script object, or none.
  static TPublishedObject* NativeOf(JSObject* obj);

  // The handler's behaviour.
  static bool OwnDescriptor(JSContext* cx, JS::HandleObject proxy, JS::HandleId id,
                            JS::MutableHandle<mozilla::Maybe<JS::PropertyDescriptor>> desc);
  static bool Define(JSContext* cx, JS::HandleObject proxy, JS::HandleId id);
  static bool OwnKeys(JSContext* cx, JS::HandleObject proxy, JS::MutableHandleIdVector props);
  static bool Has(JSContext* cx, JS::HandleObject proxy, JS::HandleId id, bool ownOnly, bool* bp);
  static bool Get(JSContext* cx, JS::HandleObject proxy, JS::HandleValue receiver, JS::HandleId id,
                  JS::MutableHandleValue vp);
  static bool Set(JSContext* cx, JS::HandleObject proxy, JS::HandleId id, JS::HandleValue v);

  // The call of every published method.
  static bool CallMethod(JSContext* cx, unsigned argc, JS::Value* vp);

private:
  static bool CallMethodGuarded(JSContext* cx, unsigned argc, JS::Value* vp);
};

}  // namespace mirvanel
