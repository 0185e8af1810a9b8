// Script objects that own a native object: the native lives in the object's
// reserved slot and is deleted when the engine collects the object (at the
// latest when the engine goes), so a script may make as many as it likes.
#pragma once

#include <jsapi.h>
#include <js/Object.h>

#include <memory>

namespace mirvanel {

class ScriptObjectHolder {
public:
  struct Native {
    virtual ~Native() = default;
  };

  // The class flags and finalizer every holder class needs.
  static constexpr std::uint32_t kClassFlags = JSCLASS_HAS_RESERVED_SLOTS(1) | JSCLASS_FOREGROUND_FINALIZE;
  static const JSClassOps kClassOps;

  // A new object of cls owning native; null with an exception pending on failure.
  static JSObject* New(JSContext* cx, const JSClass* cls, std::unique_ptr<Native> native);

  // The native of this, when this is an object of cls.
  template <class T>
  static T* Get(const JS::CallArgs& args, const JSClass* cls) {
    if (!args.thisv().isObject()) return nullptr;
    JSObject* obj = &args.thisv().toObject();
    if (JS::GetClass(obj) != cls) return nullptr;
    return static_cast<T*>(JS::GetMaybePtrFromReservedSlot<Native>(obj, 0));
  }

private:
  static void Finalize(JS::GCContext* gcx, JSObject* obj);
};

}  // namespace mirvanel
