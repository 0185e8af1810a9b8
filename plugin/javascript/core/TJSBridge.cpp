/*
 * Implements the behaviour of the CBridge proxy and the exposure of a native object to scripts.
 * Expose builds a bridge record, a proxy pointing at it and a prototype-less holder with one
 * native function per published method, each carrying its method descriptor in reserved slot 0.
 * Each trap first resolves the record through Checked. Published properties are then read or
 * written through the class descriptors, converting values by declared kind, and method calls
 * convert their arguments by parameter kind before invoking. Native code runs inside
 * TJSEngine::Guard, and a missing native side ends the script through the engine's failure flag
 * rather than a script exception.
 */
#include "plugin/javascript/core/TJSBridge.h"

#include <js/Conversions.h>
#include <js/PropertyAndElement.h>
#include <jsfriendapi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "plugin/javascript/core/JSConvert.h"
#include "plugin/javascript/core/TJSBridgeHandler.h"
#include "plugin/javascript/core/TJSEngine.h"
#include "plugin/javascript/core/TJSObject.h"
#include "plugin/javascript/core/TPublishedClass.h"

namespace mirvanel {

namespace {

using Record = TJSEngine::BridgeRecord;

// A single format with one argument, raised as a TypeError; the whole message is passed in as that
// argument.
const JSErrorFormatString kTypeError = {"MIRVANEL_BRIDGE", "{0}", 1, JSEXN_TYPEERR};
const JSErrorFormatString* BridgeErrors(void*, unsigned) { return &kTypeError; }

// Returns false so a trap can return its result directly, with the TypeError pending.
bool ThrowTypeError(JSContext* cx, const std::string& message) {
  JS_ReportErrorNumberUTF8(cx, BridgeErrors, nullptr, 0, message.c_str());
  return false;
}

// Records the text on the engine and requests an interrupt; callers then return false with no
// exception pending, which the engine treats as an uncatchable stop.
void Fail(JSContext* cx, const char* text) {
  if (TJSEngine* engine = TJSEngine::FromContext(cx)) engine->fail(text);
}

// The record of a bridged object with both sides present, else a fault.
Record* Checked(JSContext* cx, JSObject* proxy) {
  auto* rec = static_cast<Record*>(TJSBridgeHandler::Record(proxy));
  // forgetNative clears the native and forgetWrapper the wrapper, so a proxy can outlive either
  // side and must be checked on every use.
  if (!rec || !rec->native) {
    Fail(cx, "Unable to find TObject instance.");
    return nullptr;
  }
  if (!rec->wrapper) {
    Fail(cx, "Unable to find TJSObject instance.");
    return nullptr;
  }
  return rec;
}

// The kinds whose values travel as int64 in a TPublishedValue.
bool IsOrdinal(TPropertyKind kind) {
  return kind == TPropertyKind::Integer || kind == TPropertyKind::Char || kind == TPropertyKind::Enumeration ||
         kind == TPropertyKind::Boolean;
}

bool PropertyValue(JSContext* cx, const TPublishedProperty& p, const TPublishedObject& native,
                   JS::MutableHandleValue vp) {
  vp.setNull();
  // Kinds other than the ordinal ones and Text read as null without calling the getter.
  if (!IsOrdinal(p.kind) && p.kind != TPropertyKind::Text) return true;
  TPublishedValue value;
  if (!TJSEngine::Guard(cx, [&] {
        value = p.get(native);
        return true;
      }))
    return false;
  if (p.kind == TPropertyKind::Text) {
    // A getter that answers with another alternative reads as an empty string for Text, or as 0
    // for the ordinal kinds.
    const auto* text = std::get_if<std::string>(&value);
    return JSConvert::NewString(cx, text ? *text : std::string(), vp);
  }
  const auto* n = std::get_if<std::int64_t>(&value);
  vp.setNumber(static_cast<double>(n ? *n : 0));
  return true;
}

// Strips spaces, tabs and line ends at both ends, so " 42\n" gives "42". An all-blank text becomes
// empty, because the first erase then removes everything.
std::string Trimmed(std::string s) {
  const char* blanks = " \t\r\n";
  s.erase(0, s.find_first_not_of(blanks));
  s.erase(s.find_last_not_of(blanks) + 1);
  return s;
}

// A value written to a published property, converted to the property's kind.
bool ToPublished(JSContext* cx, const TPublishedProperty& p, const std::string& owner, JS::HandleValue v,
                 TPublishedValue& out) {
  // Text: strings and objects go through script ToString, which may run script and fail. Numbers
  // go through NumberText, booleans become "1" or "0", and anything else, null and undefined
  // included, becomes empty.
  if (p.kind == TPropertyKind::Text) {
    if (v.isString() || v.isObject()) {
      JSString* s = JS::ToString(cx, v);
      if (!s) return false;
      out = JSConvert::StringText(cx, s);
    } else if (v.isNumber()) {
      out = JSConvert::NumberText(v.toNumber());
    } else if (v.isBoolean()) {
      out = std::string(v.toBoolean() ? "1" : "0");
    } else {
      out = std::string();
    }
    return true;
  }
  if (p.kind == TPropertyKind::Boolean) {
    // Boolean uses script truthiness, so the string "0" gives 1 and the number 0 gives 0.
    out = std::int64_t(JS::ToBoolean(v) ? 1 : 0);
    return true;
  }
  // Null, undefined and symbols leave d at 0.
  double d = 0;
  if (v.isNumber()) {
    d = v.toNumber();
  } else if (v.isBoolean()) {
    d = v.toBoolean() ? 1 : 0;
  } else if (v.isString() || v.isObject()) {
    JSString* s = JS::ToString(cx, v);
    if (!s) return false;
    // A string must be a whole number once trimmed: " 12 " gives 12, while "12px" and "" raise a
    // TypeError naming the text, the property and the owner.
    std::string text = Trimmed(JSConvert::StringText(cx, s));
    char* end = nullptr;
    d = text.empty() ? NAN : std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0')
      return ThrowTypeError(cx, "\"" + text + "\" is not a number for property \"" + p.name + "\" of " + owner);
  }
  // NaN and infinities become 0. Integers are clamped to about ±9.2e18, inside int64's range,
  // before rounding, so 1e300 becomes 9200000000000000000. A value of 2.5 rounds by the current
  // rounding mode, which gives 2 by default.
  if (!std::isfinite(d)) d = 0;
  if (p.kind == TPropertyKind::Float)
    out = d;
  else
    out = static_cast<std::int64_t>(std::nearbyint(std::clamp(d, -9.2e18, 9.2e18)));
  return true;
}

// One argument, converted to its parameter's kind.
bool ToArg(JSContext* cx, TParamKind kind, JS::HandleValue v, TBridgeArgs::Arg& out) {
  switch (kind) {
    case TParamKind::Text:
      // Text: objects and symbols go through ToString, where a symbol raises a TypeError; other
      // values go through ToText.
      if (v.isObject() || v.isSymbol()) {
        JSString* s = JS::ToString(cx, v);
        if (!s) return false;
        out.text = JSConvert::StringText(cx, s);
      } else {
        out.text = JSConvert::ToText(cx, v);
      }
      return true;
    case TParamKind::Integer:
      // Integer: true is -1 and false is 0. Numbers and strings use ToInt32, so 3.9 gives 3 and
      // "x" gives 0. Null, undefined and objects leave out.integer as it was.
      if (v.isBoolean()) {
        out.integer = v.toBoolean() ? -1 : 0;
      } else if (v.isNumber() || v.isString()) {
        if (!JS::ToInt32(cx, v, &out.integer)) return false;
      }
      return true;
    case TParamKind::Boolean:
      out.flag = JS::ToBoolean(v);
      return true;
  }
  return true;
}

std::string NameOf(JSContext* cx, JS::HandleId id) { return JSConvert::IdText(cx, id); }

}  // namespace

TJSObject* TJSBridge::Expose(TJSEngine& engine, TJSObject* parent, TPublishedObject* native,
                             const std::string& name) {
  JSContext* cx = engine.context();
  // The record starts with no wrapper and gets it once the TJSObject exists; until then Checked
  // refuses the proxy.
  Record* rec = engine.newBridgeRecord(nullptr, native);
  // The realm's Object.prototype, so names such as toString fall through to it in Get and Has.
  JS::RootedObject proto(cx, JS::GetRealmObjectPrototype(cx));
  JS::RootedObject proxy(cx, proto ? TJSBridgeHandler::NewProxy(cx, rec, proto) : nullptr);
  // The holder has no prototype, so a lookup in it finds only the published methods.
  JS::RootedObject methods(cx, proxy ? JS_NewObjectWithGivenProto(cx, nullptr, nullptr) : nullptr);
  if (!methods) {
    engine.reportPendingException();
    return nullptr;
  }
  for (const TPublishedMethod* m : native->publishedClass().allMethods()) {
    JS::RootedId id(cx);
    if (!JSConvert::NameToId(cx, m->name, &id)) return nullptr;
    JSFunction* fn =
        js::NewFunctionByIdWithReserved(cx, &TJSBridge::CallMethod, static_cast<unsigned>(m->params.size()), 0, id);
    if (!fn) {
      engine.reportPendingException();
      return nullptr;
    }
    JS::RootedObject fo(cx, JS_GetFunctionObject(fn));
    js::SetFunctionNativeReserved(fo, 0, JS::PrivateValue(const_cast<TPublishedMethod*>(m)));
    if (!JS_DefinePropertyById(cx, methods, id, fo, JSPROP_ENUMERATE)) {
      engine.reportPendingException();
      return nullptr;
    }
  }
  // The holder goes into the proxy's reserved slot, so the proxy keeps it alive.
  TJSBridgeHandler::SetMethods(proxy, methods);
  auto* wrapper = new TJSObject(engine, proxy, name, parent);
  rec->wrapper = wrapper;
  // Roots the proxy under its native so scriptObjectOf can find it again.
  engine.setScriptObject(native, proxy);
  return wrapper;
}

TPublishedObject* TJSBridge::NativeOf(JSObject* obj) {
  auto* rec = static_cast<Record*>(TJSBridgeHandler::Record(obj));
  return rec ? rec->native : nullptr;
}

bool TJSBridge::OwnDescriptor(JSContext* cx, JS::HandleObject proxy, JS::HandleId id,
                              JS::MutableHandle<mozilla::Maybe<JS::PropertyDescriptor>> desc) {
  // Published properties are enumerable and permanent, and read-only without a setter; methods are
  // always read-only. Other names and any symbol have no own descriptor.
  desc.set(mozilla::Nothing());
  Record* rec = Checked(cx, proxy);
  if (!rec) return false;
  if (!id.isString()) return true;
  std::string name = NameOf(cx, id);
  const TPublishedClass& cls = rec->native->publishedClass();
  JS::RootedValue v(cx);
  if (const TPublishedProperty* p = cls.findProperty(name)) {
    // The value is read through the getter at the moment of asking.
    if (!PropertyValue(cx, *p, *rec->native, &v)) return false;
    unsigned attrs = JSPROP_ENUMERATE | JSPROP_PERMANENT | (p->set ? 0 : JSPROP_READONLY);
    desc.set(mozilla::Some(JS::PropertyDescriptor::Data(v, attrs)));
    return true;
  }
  if (cls.findMethod(name)) {
    JS::RootedObject methods(cx, TJSBridgeHandler::Methods(proxy));
    if (!methods || !JS_GetPropertyById(cx, methods, id, &v)) return false;
    desc.set(mozilla::Some(JS::PropertyDescriptor::Data(v, JSPROP_ENUMERATE | JSPROP_PERMANENT | JSPROP_READONLY)));
  }
  return true;
}

bool TJSBridge::Define(JSContext* cx, JS::HandleObject proxy, JS::HandleId id) {
  Record* rec = Checked(cx, proxy);
  if (!rec) return false;
  // Every definition is refused with a TypeError; the descriptor is never looked at.
  return ThrowTypeError(cx, "cannot define property \"" + NameOf(cx, id) + "\" on " +
                                rec->native->publishedClass().name());
}

bool TJSBridge::OwnKeys(JSContext* cx, JS::HandleObject proxy, JS::MutableHandleIdVector props) {
  Record* rec = Checked(cx, proxy);
  if (!rec) return false;
  const TPublishedClass& cls = rec->native->publishedClass();
  JS::RootedId id(cx);
  // Properties come first, then methods, in the class's order; both key traps of the handler use
  // this list.
  for (const TPublishedProperty* p : cls.allProperties())
    if (!JSConvert::NameToId(cx, p->name, &id) || !props.append(id)) return false;
  for (const TPublishedMethod* m : cls.allMethods())
    if (!JSConvert::NameToId(cx, m->name, &id) || !props.append(id)) return false;
  return true;
}

bool TJSBridge::Has(JSContext* cx, JS::HandleObject proxy, JS::HandleId id, bool ownOnly, bool* bp) {
  *bp = false;
  Record* rec = Checked(cx, proxy);
  if (!rec) return false;
  // Published names answer true without reaching the prototype; ownOnly stops there for hasOwn,
  // otherwise the prototype is asked.
  if (id.isString()) {
    std::string name = NameOf(cx, id);
    const TPublishedClass& cls = rec->native->publishedClass();
    if (cls.findProperty(name) || cls.findMethod(name)) {
      *bp = true;
      return true;
    }
  }
  if (ownOnly) return true;
  JS::RootedObject proto(cx, js::GetStaticPrototype(proxy));
  // With no prototype the answer stays false.
  return !proto || JS_HasPropertyById(cx, proto, id, bp);
}

bool TJSBridge::Get(JSContext* cx, JS::HandleObject proxy, JS::HandleValue receiver, JS::HandleId id,
                    JS::MutableHandleValue vp) {
  vp.setUndefined();
  Record* rec = Checked(cx, proxy);
  if (!rec) return false;
  const TPublishedClass& cls = rec->native->publishedClass();
  // Symbols skip the published names and are looked up on the prototype only.
  std::string name = id.isSymbol() ? std::string() : NameOf(cx, id);
  if (!id.isSymbol()) {
    if (const TPublishedProperty* p = cls.findProperty(name)) return PropertyValue(cx, *p, *rec->native, vp);
    if (cls.findMethod(name)) {
      JS::RootedObject methods(cx, TJSBridgeHandler::Methods(proxy));
      return methods && JS_GetPropertyById(cx, methods, id, vp);
    }
  }
  JS::RootedObject proto(cx, js::GetStaticPrototype(proxy));
  bool found = false;
  if (proto && !JS_HasPropertyById(cx, proto, id, &found)) return false;
  // Forwarding keeps receiver as this for getters found on the prototype.
  if (found) return JS_ForwardGetPropertyTo(cx, proto, id, receiver, vp);
  // The engine itself asks for symbols (conversions, iteration): absent, not an error.
  if (id.isSymbol()) return true;
  return ThrowTypeError(cx, cls.name() + " has no property \"" + name + "\"");
}

bool TJSBridge::Set(JSContext* cx, JS::HandleObject proxy, JS::HandleId id, JS::HandleValue v) {
  Record* rec = Checked(cx, proxy);
  if (!rec) return false;
  const TPublishedClass& cls = rec->native->publishedClass();
  std::string name = NameOf(cx, id);
  // Only string ids can name a published property; a symbol falls to the "has no property"
  // TypeError.
  const TPublishedProperty* p = id.isString() ? cls.findProperty(name) : nullptr;
  if (!p) {
    if (id.isString() && cls.findMethod(name))
      return ThrowTypeError(cx, "method \"" + name + "\" of " + cls.name() + " cannot be replaced");
    return ThrowTypeError(cx, cls.name() + " has no property \"" + name + "\"");
  }
  if (!p->set) return ThrowTypeError(cx, "property \"" + name + "\" of " + cls.name() + " is read-only");
  TPublishedValue value;
  // Conversion happens before the setter runs, so a value that fails to convert leaves the native
  // untouched.
  if (!ToPublished(cx, *p, cls.name(), v, value)) return false;
  TPublishedObject* native = rec->native;
  return TJSEngine::Guard(cx, [&] {
    p->set(*native, value);
    return true;
  });
}

bool TJSBridge::CallMethod(JSContext* cx, unsigned argc, JS::Value* vp) {
  // The whole call is guarded, as well as the native invoke inside it.
  return TJSEngine::Guard(cx, [&] { return CallMethodGuarded(cx, argc, vp); });
}

bool TJSBridge::CallMethodGuarded(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  const JS::Value& slot = js::GetFunctionNativeReserved(&args.callee(), 0);
  // An undefined slot means the function was not made by Expose.
  const auto* method = slot.isUndefined() ? nullptr : static_cast<const TPublishedMethod*>(slot.toPrivate());
  // The target comes from this, so a method copied onto another bridge of the same class runs on
  // that bridge's native.
  Record* rec = args.thisv().isObject() ? static_cast<Record*>(TJSBridgeHandler::Record(&args.thisv().toObject()))
                                        : nullptr;
  TPublishedObject* native = rec ? rec->native : nullptr;
  // A method taken from one object and called on another that is not of its
  // class has no native to run on.
  if (!method || !native || !native->publishedClass().owns(method)) {
    Fail(cx, "Object does not have private data.");
    return false;
  }
  // Missing arguments arrive as undefined and extra ones are ignored; a failed conversion returns
  // with its exception pending.
  std::vector<TBridgeArgs::Arg> converted(method->params.size());
  for (std::size_t i = 0; i < method->params.size(); ++i) {
    JS::RootedValue a(cx, args.get(static_cast<unsigned>(i)));
    if (!ToArg(cx, method->params[i], a, converted[i])) return false;
  }
  TBridgeArgs bargs(std::move(converted));
  if (!TJSEngine::Guard(cx, [&] {
        method->invoke(*native, bargs);
        return true;
      }))
    return false;
  // Published methods answer through published properties; the call gives null.
  args.rval().setNull();
  return true;
}

}  // namespace mirvanel
