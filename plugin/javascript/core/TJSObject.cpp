/*
 * Wraps a script object for C++. It reads the object's properties as values, numbers, text,
 * objects or functions, sets them, and hangs new objects, functions, accessor properties and
 * bridged native objects off it. Each failed engine call is followed by reportPendingException,
 * which sends the error to the window and clears it, so callers see only false or null. Accessor
 * properties are built from two shared natives that find their routine and small id in the
 * function's own reserved slots.
 */
#include "plugin/javascript/core/TJSObject.h"

#include <js/Conversions.h>
#include <js/Object.h>
#include <js/PropertyAndElement.h>
#include <jsfriendapi.h>

#include "plugin/javascript/core/JSConvert.h"
#include "plugin/javascript/core/TJSBridge.h"
#include "plugin/javascript/core/TJSEngine.h"
#include "plugin/javascript/core/TJSFunction.h"

namespace mirvanel {

namespace {

// A plain class with one reserved slot and no hooks; Attach gives it to wrappers made without an
// object.
const JSClass kObjectClass = {"TJSObject", JSCLASS_HAS_RESERVED_SLOTS(1), nullptr,
                              JS_NULL_CLASS_SPEC, JS_NULL_CLASS_EXT, JS_NULL_OBJECT_OPS};

// Accessor functions carry the property's small id and its routine in two
// reserved slots, since the engine no longer passes ids to property hooks.
enum { kSlotTinyId = 0, kSlotOp = 1 };

TJSObject::PropertyOp OpOf(JSObject* callee) {
  // Turns back the pointer that NewAccessor stored as a private value.
  return reinterpret_cast<TJSObject::PropertyOp>(js::GetFunctionNativeReserved(callee, kSlotOp).toPrivate());
}

bool AccessorGet(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  // The result shares its slot with the callee: read the callee first.
  int tinyId = js::GetFunctionNativeReserved(&args.callee(), kSlotTinyId).toInt32();
  TJSObject::PropertyOp op = OpOf(&args.callee());
  args.rval().setUndefined();
  // A getter called on a primitive gives undefined instead of running the routine.
  if (!args.thisv().isObject()) return true;
  JS::RootedObject self(cx, &args.thisv().toObject());
  // Guard turns a C++ exception in the routine into an engine failure that ends the script.
  return TJSEngine::Guard(cx, [&] { return op(cx, self, tinyId, args.rval()); });
}

bool AccessorSet(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  // The new value is copied into a rooted value so the routine gets a handle it may change.
  JS::RootedValue v(cx, args.get(0));
  int tinyId = js::GetFunctionNativeReserved(&args.callee(), kSlotTinyId).toInt32();
  TJSObject::PropertyOp op = OpOf(&args.callee());
  args.rval().setUndefined();
  if (!args.thisv().isObject()) return true;
  JS::RootedObject self(cx, &args.thisv().toObject());
  return TJSEngine::Guard(cx, [&] { return op(cx, self, tinyId, &v); });
}

JSObject* NewAccessor(JSContext* cx, JSNative native, unsigned nargs, JS::HandleId id, int tinyId,
                      TJSObject::PropertyOp op) {
  // Creates a function with extended reserved slots, which the two SetFunctionNativeReserved calls
  // fill.
  JSFunction* fn = js::NewFunctionByIdWithReserved(cx, native, nargs, 0, id);
  if (!fn) return nullptr;
  JSObject* obj = JS_GetFunctionObject(fn);
  js::SetFunctionNativeReserved(obj, kSlotTinyId, JS::Int32Value(tinyId));
  js::SetFunctionNativeReserved(obj, kSlotOp, JS::PrivateValue(reinterpret_cast<void*>(op)));
  return obj;
}

}  // namespace

TJSObject::TJSObject(TJSEngine& engine, JSObject* object, std::string name, TJSObject* parent)
    : TJSBase(engine, std::move(name), parent) {
  // With no object given, Attach makes a fresh one of kObjectClass.
  if (object) value_.setObject(*object);
  Attach();
}

// Clears any bridge record that points at this wrapper, so the native side never reaches a freed
// wrapper.
TJSObject::~TJSObject() { engine_.forgetWrapper(this); }

void TJSObject::Attach() {
  if (!value_.isObject()) {
    JSObject* obj = JS_NewObject(cx(), &kObjectClass);
    if (!obj) {
      engine_.reportPendingException();
      return;
    }
    value_.setObject(*obj);
  }
  publish();
}

bool TJSObject::getValue(const std::string& name, JS::MutableHandleValue out) {
  JS::RootedObject obj(cx(), object());
  JS::RootedId id(cx());
  // A wrapper without an object fails here; reportPendingException then sends nothing, since no
  // exception is pending.
  if (obj && JSConvert::NameToId(cx(), name, &id) && JS_GetPropertyById(cx(), obj, id, out)) return true;
  engine_.reportPendingException();
  out.setUndefined();
  return false;
}

bool TJSObject::getNumber(const std::string& name, double& out) {
  JS::RootedValue v(cx());
  out = 0;
  if (!getValue(name, &v)) return false;
  if (v.isNumber()) {
    out = v.toNumber();
  } else if (!v.isNullOrUndefined() && !JS::ToNumber(cx(), v, &out)) {
    engine_.reportPendingException();
    out = 0;
    return false;
  }
  return true;
}

bool TJSObject::getText(const std::string& name, std::string& out) {
  JS::RootedValue v(cx());
  out.clear();
  if (!getValue(name, &v)) return false;
  // null and undefined read as empty text.
  if (v.isNullOrUndefined()) return true;
  JSString* s = JS::ToString(cx(), v);
  if (!s) {
    engine_.reportPendingException();
    return false;
  }
  out = JSConvert::StringText(cx(), s);
  return true;
}

TJSObject* TJSObject::getObject(const std::string& name) {
  JS::RootedValue v(cx());
  if (!getValue(name, &v) || !v.isObject()) return nullptr;
  // The new wrapper has no name and this object as its parent.
  return new TJSObject(engine_, &v.toObject(), std::string(), this);
}

bool TJSObject::HasFunction(const std::string& name) {
  JS::RootedValue v(cx());
  return getValue(name, &v) && v.isObject() && JS::IsCallable(&v.toObject());
}

TJSFunction* TJSObject::GetFunction(const std::string& name) {
  JS::RootedValue v(cx());
  if (!getValue(name, &v) || !v.isObject() || !JS::IsCallable(&v.toObject())) return nullptr;
  return new TJSFunction(engine_, &v.toObject(), std::string(), this);
}

bool TJSObject::SetProperty(const std::string& name, TJSBase* value) {
  JSContext* c = cx();
  JS::RootedObject obj(c, object());
  JS::RootedId id(c);
  JS::RootedValue v(c, value ? value->value() : JS::NullValue());
  bool has = false;
  // An existing property, own or inherited, is assigned, so setters run; a new one is defined as
  // enumerable. A null value argument stores null.
  bool ok = obj && JSConvert::NameToId(c, name, &id) && JS_HasPropertyById(c, obj, id, &has) &&
            (has ? JS_SetPropertyById(c, obj, id, v) : JS_DefinePropertyById(c, obj, id, v, JSPROP_ENUMERATE));
  if (!ok) engine_.reportPendingException();
  return ok;
}

TJSObject* TJSObject::AddObject(const JSClass* cls, const std::string& name) {
  JSObject* obj = JS_NewObject(cx(), cls);
  if (!obj) {
    engine_.reportPendingException();
    return nullptr;
  }
  return new TJSObject(engine_, obj, name, this);
}

bool TJSObject::DefineFunctions(const std::vector<FunctionSpec>& table) {
  JSContext* c = cx();
  JS::RootedObject obj(c, object());
  for (const FunctionSpec& f : table) {
    // Functions are defined with no attributes, so they are not enumerable. A failure stops the
    // loop and leaves the earlier functions in place.
    if (!JS_DefineFunction(c, obj, f.name, f.call, f.nargs, 0)) {
      engine_.reportPendingException();
      return false;
    }
  }
  return true;
}

bool TJSObject::DefineProperties(const std::vector<PropertySpec>& table) {
  JSContext* c = cx();
  JS::RootedObject obj(c, object());
  for (const PropertySpec& p : table) {
    JS::RootedId id(c);
    // A name that cannot become an id fails without a report.
    if (!JSConvert::NameToId(c, p.name, &id)) return false;
    JS::RootedObject getter(c), setter(c);
    if (p.getter) getter = NewAccessor(c, &AccessorGet, 0, id, p.tinyId, p.getter);
    // Read-only properties get no setter, even when the table gives one.
    if (p.setter && !(p.flags & kReadOnly)) setter = NewAccessor(c, &AccessorSet, 1, id, p.tinyId, p.setter);
    unsigned attrs = (p.flags & kEnumerate) ? JSPROP_ENUMERATE : 0;
    if ((p.getter && !getter) || (p.setter && !(p.flags & kReadOnly) && !setter) ||
        !JS_DefinePropertyById(c, obj, id, getter, setter, attrs)) {
      engine_.reportPendingException();
      return false;
    }
  }
  return true;
}

TJSFunction* TJSObject::AddFunction(const std::string& name, JSNative call, unsigned nargs) {
  auto* fn = new TJSFunction(engine_, nullptr, name, this, call, nargs);
  // A native that could not be defined leaves no wrapper behind.
  if (fn->defined()) return fn;
  delete fn;
  return nullptr;
}

TJSObject* TJSObject::AddNativeObject(TPublishedObject* native, const std::string& name) {
  // Each native is exposed at most once through this object; a null native or a repeat gives null.
  if (!native || exposed_.count(native)) return nullptr;
  TJSObject* wrapper = TJSBridge::Expose(engine_, this, native, name);
  // Only a successful exposure is remembered, so a failed one can be tried again.
  if (wrapper) exposed_.insert(native);
  return wrapper;
}

}  // namespace mirvanel
