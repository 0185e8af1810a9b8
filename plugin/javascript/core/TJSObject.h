// A wrapper around a script object: reads its properties, finds and wraps its
// functions, and adds functions, properties, child objects and bridged native
// objects to it.
#pragma once

#include <jsapi.h>

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "plugin/javascript/core/TJSBase.h"

namespace mirvanel {

class TJSFunction;
class TPublishedObject;

class TJSObject : public TJSBase {
public:
  // object: an existing script object, or null to make one (class "TJSObject").
  TJSObject(TJSEngine& engine, JSObject* object = nullptr, std::string name = {}, TJSObject* parent = nullptr);
  ~TJSObject() override;

  void Attach() override;
  JSObject* object() const { return value_.isObject() ? &value_.toObject() : nullptr; }

  // Property reads; each tells whether the engine could read the property.
  bool getNumber(const std::string& name, double& out);         // null gives 0
  bool getText(const std::string& name, std::string& out);      // null gives ""
  TJSObject* getObject(const std::string& name);                // none for null or missing
  bool HasFunction(const std::string& name);
  TJSFunction* GetFunction(const std::string& name);            // none when not a function

  // Sets the property when it exists, else defines it (enumerable).
  bool SetProperty(const std::string& name, TJSBase* value);

  // A new object of the class as this object's named property.
  TJSObject* AddObject(const JSClass* cls, const std::string& name);

  struct FunctionSpec {
    const char* name;
    JSNative call;
    std::uint8_t nargs;
  };
  bool DefineFunctions(const std::vector<FunctionSpec>& table);

  // A property served by one routine per object, told which property by its
  // small id. The setter receives the new value in vp.
  using PropertyOp = bool (*)(JSContext* cx, JS::HandleObject self, int tinyId, JS::MutableHandleValue vp);
  enum PropertyFlags : std::uint8_t { kEnumerate = 1, kReadOnly = 2 };
  struct PropertySpec {
    const char* name;
    std::int8_t tinyId;
    std::uint8_t flags;
    PropertyOp getter;
    PropertyOp setter;
  };
  bool DefineProperties(const std::vector<PropertySpec>& table);

  TJSFunction* AddFunction(const std::string& name, JSNative call, unsigned nargs);

  // Shows a native object to scripts under this object; none when it is
  // already shown here (one script object per native object and parent).
  TJSObject* AddNativeObject(TPublishedObject* native, const std::string& name);

private:
  bool getValue(const std::string& name, JS::MutableHandleValue out);

  std::unordered_set<const TPublishedObject*> exposed_;
};

}  // namespace mirvanel
