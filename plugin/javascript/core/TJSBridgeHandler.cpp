/*
 * Defines the proxy handler and class behind CBridge objects, with accessors for what each proxy
 * carries: the record pointer in its private value and the method holder in reserved slot 0. The
 * traps for descriptors, definitions, keys, lookups, reads and writes delegate to TJSBridge inside
 * TJSEngine::Guard. Deletion, extensibility and the prototype are answered here directly. One
 * handler instance serves every bridge, so comparing handler pointers identifies a bridge.
 */
#include "plugin/javascript/core/TJSBridgeHandler.h"

#include <js/Proxy.h>
#include <jsfriendapi.h>

#include "plugin/javascript/core/TJSBridge.h"
#include "plugin/javascript/core/TJSEngine.h"

namespace mirvanel {

namespace {

// Only its address matters: it names the handler family.
const char kFamily = 0;
enum { kSlotMethods = 0 };

// Every trap runs guarded: no C++ exception may cross the engine's frames.
class BridgeHandler final : public js::BaseProxyHandler {
public:
  constexpr BridgeHandler() : js::BaseProxyHandler(&kFamily) {}

  bool getOwnPropertyDescriptor(JSContext* cx, JS::HandleObject proxy, JS::HandleId id,
                                JS::MutableHandle<mozilla::Maybe<JS::PropertyDescriptor>> desc) const override {
    return TJSEngine::Guard(cx, [&] { return TJSBridge::OwnDescriptor(cx, proxy, id, desc); });
  }
  bool defineProperty(JSContext* cx, JS::HandleObject proxy, JS::HandleId id, JS::Handle<JS::PropertyDescriptor>,
                      JS::ObjectOpResult&) const override {
    return TJSEngine::Guard(cx, [&] { return TJSBridge::Define(cx, proxy, id); });
  }
  bool ownPropertyKeys(JSContext* cx, JS::HandleObject proxy, JS::MutableHandleIdVector props) const override {
    return TJSEngine::Guard(cx, [&] { return TJSBridge::OwnKeys(cx, proxy, props); });
  }
  bool getOwnEnumerablePropertyKeys(JSContext* cx, JS::HandleObject proxy,
                                    JS::MutableHandleIdVector props) const override {
    return TJSEngine::Guard(cx, [&] { return TJSBridge::OwnKeys(cx, proxy, props); });
  }
  // Nothing of a bridged object can be deleted.
  bool delete_(JSContext*, JS::HandleObject, JS::HandleId, JS::ObjectOpResult& result) const override {
    // Deletion fails every time; strict code gets a TypeError, sloppy code a false result.
    return result.failCantDelete();
  }
  bool getPrototypeIfOrdinary(JSContext*, JS::HandleObject proxy, bool* isOrdinary,
                              JS::MutableHandleObject protop) const override {
    *isOrdinary = true;
    // Reports the prototype given at NewProxy.
    protop.set(js::GetStaticPrototype(proxy));
    return true;
  }
  // The published names are all there is: the object takes no new properties.
  bool preventExtensions(JSContext*, JS::HandleObject, JS::ObjectOpResult& result) const override {
    // Reports success without change, as the object already reads as non-extensible.
    return result.succeed();
  }
  bool isExtensible(JSContext*, JS::HandleObject, bool* extensible) const override {
    *extensible = false;
    return true;
  }
  bool has(JSContext* cx, JS::HandleObject proxy, JS::HandleId id, bool* bp) const override {
    return TJSEngine::Guard(cx, [&] { return TJSBridge::Has(cx, proxy, id, false, bp); });
  }
  bool hasOwn(JSContext* cx, JS::HandleObject proxy, JS::HandleId id, bool* bp) const override {
    return TJSEngine::Guard(cx, [&] { return TJSBridge::Has(cx, proxy, id, true, bp); });
  }
  bool get(JSContext* cx, JS::HandleObject proxy, JS::HandleValue receiver, JS::HandleId id,
           JS::MutableHandleValue vp) const override {
    return TJSEngine::Guard(cx, [&] { return TJSBridge::Get(cx, proxy, receiver, id, vp); });
  }
  bool set(JSContext* cx, JS::HandleObject proxy, JS::HandleId id, JS::HandleValue v, JS::HandleValue,
           JS::ObjectOpResult& result) const override {
    // The receiver is ignored. Success is recorded only when the guarded write returned true;
    // otherwise the pending TypeError or failure stands.
    return TJSEngine::Guard(cx, [&] { return TJSBridge::Set(cx, proxy, id, v); }) && result.succeed();
  }
  const char* className(JSContext*, JS::HandleObject) const override { return "CBridge"; }
};

const BridgeHandler kHandler;
// One reserved slot, for the method holder.
const JSClass kBridgeClass = PROXY_CLASS_DEF("CBridge", JSCLASS_HAS_RESERVED_SLOTS(1));

}  // namespace

JSObject* TJSBridgeHandler::NewProxy(JSContext* cx, void* record, JS::HandleObject proto) {
  JS::RootedValue priv(cx, JS::PrivateValue(record));
  js::ProxyOptions options;
  options.setClass(&kBridgeClass);
  return js::NewProxyObject(cx, &kHandler, priv, proto, options);
}

bool TJSBridgeHandler::IsBridge(JSObject* obj) {
  return obj && js::IsProxy(obj) && js::GetProxyHandler(obj) == &kHandler;
}

void* TJSBridgeHandler::Record(JSObject* bridge) {
  if (!IsBridge(bridge)) return nullptr;
  const JS::Value& v = js::GetProxyPrivate(bridge);
  // A proxy whose private value is undefined has no record.
  return v.isUndefined() ? nullptr : v.toPrivate();
}

JSObject* TJSBridgeHandler::Methods(JSObject* bridge) {
  // bridge must be a CBridge proxy, since the slot is read without checking IsBridge. Before
  // SetMethods the slot is not an object and the result is null.
  const JS::Value& v = js::GetProxyReservedSlot(bridge, kSlotMethods);
  return v.isObject() ? &v.toObject() : nullptr;
}

void TJSBridgeHandler::SetMethods(JSObject* bridge, JSObject* methods) {
  js::SetProxyReservedSlot(bridge, kSlotMethods, JS::ObjectValue(*methods));
}

}  // namespace mirvanel
