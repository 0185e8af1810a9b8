/*
 * Wraps a script function for C++. It holds either an existing function object or a native defined
 * under the wrapper's name on its parent's object, and calls it through the engine with the parent
 * as this.
 */
#include "plugin/javascript/core/TJSFunction.h"

#include <js/PropertyAndElement.h>

#include "plugin/javascript/core/JSConvert.h"
#include "plugin/javascript/core/TJSEngine.h"
#include "plugin/javascript/core/TJSObject.h"

namespace mirvanel {

TJSFunction::TJSFunction(TJSEngine& engine, JSObject* function, std::string name, TJSObject* parent, JSNative native,
                         unsigned nargs)
    : TJSBase(engine, std::move(name), parent), native_(native), nargs_(nargs) {
  if (function) value_.setObject(*function);
  Attach();
}

void TJSFunction::Attach() {
  // Nothing is done when the wrapper is already bound, when there is no native, or when CanPublish
  // refuses. The parent must exist, since its object receives the function.
  if (value_.isObject() || !native_ || !CanPublish()) return;
  JSContext* c = cx();
  JS::RootedObject obj(c, parent()->object());
  JS::RootedId id(c);
  JSFunction* fn = nullptr;
  if (JSConvert::NameToId(c, name(), &id)) fn = JS_DefineFunctionById(c, obj, id, native_, nargs_, JSPROP_ENUMERATE);
  if (fn)
    value_.setObject(*JS_GetFunctionObject(fn));
  else
    engine_.reportPendingException();
}

bool TJSFunction::call(const std::vector<TJSBase*>& args, JS::MutableHandleValue result) {
  return engine_.CallFunction(this, parent(), args, result);
}

}  // namespace mirvanel
