/*
 * Objects keep a raw pointer to their Native in reserved slot 0, and Finalize, the only hook
 * kClassOps sets, deletes it.
 */
#include "plugin/javascript/util/ScriptObjectHolder.h"

namespace mirvanel {

const JSClassOps ScriptObjectHolder::kClassOps = {nullptr, nullptr, nullptr, nullptr, nullptr,
                                                  nullptr, &ScriptObjectHolder::Finalize, nullptr,
                                                  nullptr, nullptr};

JSObject* ScriptObjectHolder::New(JSContext* cx, const JSClass* cls, std::unique_ptr<Native> native) {
  JSObject* obj = JS_NewObject(cx, cls);
  if (!obj) return nullptr;
  // The native is released only after the object exists, so a failed JS_NewObject leaves the
  // unique_ptr to delete it.
  JS::SetReservedSlot(obj, 0, JS::PrivateValue(native.release()));
  return obj;
}

void ScriptObjectHolder::Finalize(JS::GCContext*, JSObject* obj) {
  delete JS::GetMaybePtrFromReservedSlot<Native>(obj, 0);
}

}  // namespace mirvanel
