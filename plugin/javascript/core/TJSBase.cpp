/*
 * Keeps a script value on the native side and mirrors it as a named property of a parent object.
 * Each wrapper registers with its engine as it is built. Subclasses fill value_ and call publish
 * from Attach, and setName and setParent call Attach again. When the wrapper is destroyed, its
 * property is deleted from the parent, except while the engine tears down.
 */
#include "plugin/javascript/core/TJSBase.h"

#include <js/PropertyAndElement.h>

#include "plugin/javascript/core/JSConvert.h"
#include "plugin/javascript/core/TJSEngine.h"
#include "plugin/javascript/core/TJSObject.h"

namespace mirvanel {

TJSBase::TJSBase(TJSEngine& engine, std::string name, TJSObject* parent)
    : engine_(engine), value_(engine.context()), name_(std::move(name)), parent_(parent ? parent : engine.global()) {
  engine_.registerWrapper(this);
}

TJSBase::~TJSBase() {
  // During engine teardown the wrapper list has already been taken and the context is about to go,
  // so neither is touched.
  if (engine_.tearingDown()) return;
  engine_.unregisterWrapper(this);
  if (CanPublish() && !IsTransient()) {
    JS::RootedObject obj(cx(), parent_->object());
    JS::RootedId id(cx());
    JS::ObjectOpResult result;
    // A failed lookup or delete only has its exception cleared, because a destructor has no caller
    // to report to.
    if (!JSConvert::NameToId(cx(), name_, &id) || !JS_DeletePropertyById(cx(), obj, id, result))
      JS_ClearPendingException(cx());
  }
}

JSContext* TJSBase::cx() const { return engine_.context(); }

bool TJSBase::CanPublish() const { return !name_.empty() && parent_ != nullptr && parent_->object() != nullptr; }

void TJSBase::setName(std::string name) {
  name_ = std::move(name);
  Attach();
}

void TJSBase::setParent(TJSObject* parent) {
  parent_ = parent ? parent : engine_.global();
  Attach();
}

void TJSBase::publish() {
  if (!CanPublish() || IsTransient()) return;
  JSContext* c = cx();
  JS::RootedObject obj(c, parent_->object());
  JS::RootedId id(c);
  JS::RootedValue v(c, value_);
  bool has = false;
  // Assigns when the parent already has the name, else defines it as enumerable; a failure is
  // reported through the engine.
  bool ok = JSConvert::NameToId(c, name_, &id) && JS_HasPropertyById(c, obj, id, &has) &&
            (has ? JS_SetPropertyById(c, obj, id, v) : JS_DefinePropertyById(c, obj, id, v, JSPROP_ENUMERATE));
  if (!ok) engine_.reportPendingException();
}

}  // namespace mirvanel
