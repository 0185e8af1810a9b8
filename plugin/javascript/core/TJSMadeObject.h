// Objects a script makes on request (myutil.newfile and the like): a plain
// script object that owns one native object, freed when the script lets go
// of it or with the engine. Its functions and properties are natives that
// find the native object through the object they are called on; on any other
// object they do nothing.
#pragma once

#include <jsapi.h>

#include <memory>

namespace mirvanel {

class TJSMadeObject {
public:
  virtual ~TJSMadeObject() = default;

  // Every made object's class uses these hooks (one reserved slot).
  static const JSClassOps kClassOps;
  static constexpr std::uint32_t kClassFlags = JSCLASS_HAS_RESERVED_SLOTS(1) | JSCLASS_FOREGROUND_FINALIZE;

  // A new object of cls owning native, with the functions and properties;
  // false (exception pending) when the engine refuses.
  static bool Make(JSContext* cx, const JSClass* cls, std::unique_ptr<TJSMadeObject> native,
                   const JSFunctionSpec* functions, const JSPropertySpec* properties, JS::MutableHandleValue out);

  // The native behind this of a call, when it is an object of class cls.
  template <class T>
  static T* This(const JS::CallArgs& args, const JSClass* cls) {
    return static_cast<T*>(NativeOf(args, cls));
  }

private:
  static TJSMadeObject* NativeOf(const JS::CallArgs& args, const JSClass* cls);
  static void Finalize(JS::GCContext* gcx, JSObject* obj);
};

}  // namespace mirvanel
