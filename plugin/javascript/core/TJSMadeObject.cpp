/*
 * Creates and tears down script objects that own a native. Make stores the native in reserved slot
 * 0, NativeOf reads it back for natives after checking the class, and Finalize deletes it when the
 * collector frees the object.
 */
#include "plugin/javascript/core/TJSMadeObject.h"

#include <js/Object.h>
#include <js/PropertyAndElement.h>

namespace mirvanel {

const JSClassOps TJSMadeObject::kClassOps = {nullptr, nullptr, nullptr, nullptr, nullptr,
                                             nullptr, &TJSMadeObject::Finalize, nullptr, nullptr, nullptr};

bool TJSMadeObject::Make(JSContext* cx, const JSClass* cls, std::unique_ptr<TJSMadeObject> native,
                         const JSFunctionSpec* functions, const JSPropertySpec* properties,
                         JS::MutableHandleValue out) {
  JS::RootedObject obj(cx, JS_NewObject(cx, cls));
  if (!obj) return false;
  // Ownership moves to the slot before the functions are defined, so even a failed Make leaves the
  // native to Finalize. A failed JS_NewObject leaves it with the unique_ptr, which frees it.
  JS::SetReservedSlot(obj, 0, JS::PrivateValue(native.release()));
  if ((functions && !JS_DefineFunctions(cx, obj, functions)) ||
      (properties && !JS_DefineProperties(cx, obj, properties)))
    return false;
  out.setObject(*obj);
  return true;
}

TJSMadeObject* TJSMadeObject::NativeOf(const JS::CallArgs& args, const JSClass* cls) {
  if (!args.thisv().isObject()) return nullptr;
  JSObject* obj = &args.thisv().toObject();
  // A native called with a this of another class, such as a file's read called on a plain object,
  // gets null.
  if (JS::GetClass(obj) != cls) return nullptr;
  const JS::Value& slot = JS::GetReservedSlot(obj, 0);
  return slot.isUndefined() ? nullptr : static_cast<TJSMadeObject*>(slot.toPrivate());
}

void TJSMadeObject::Finalize(JS::GCContext*, JSObject* obj) {
  const JS::Value& slot = JS::GetReservedSlot(obj, 0);
  // The slot is undefined until Make stores the pointer.
  if (!slot.isUndefined()) delete static_cast<TJSMadeObject*>(slot.toPrivate());
}

}  // namespace mirvanel
