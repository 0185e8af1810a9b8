// Base of the native wrappers around script values. A wrapper with a name and
// a parent object publishes its value as that property of the parent; it is
// made through an engine, registered with it and freed with it at the latest.
#pragma once

#include <jsapi.h>

#include <string>

namespace mirvanel {

class TJSEngine;
class TJSObject;

class TJSBase {
public:
  // parent: the engine's global wrapper when none is given.
  TJSBase(TJSEngine& engine, std::string name, TJSObject* parent);
  virtual ~TJSBase();
  TJSBase(const TJSBase&) = delete;
  TJSBase& operator=(const TJSBase&) = delete;

  // True when the wrapper has a name and a parent to publish under.
  virtual bool CanPublish() const;
  // Brings the script side up to date (value made, property published).
  virtual void Attach() {}
  // A transient wrapper is never published under its name.
  virtual bool IsTransient() const { return false; }

  TJSEngine& engine() const { return engine_; }
  const std::string& name() const { return name_; }
  TJSObject* parent() const { return parent_; }
  JS::Value value() const { return value_.get(); }

  void setName(std::string name);
  void setParent(TJSObject* parent);

protected:
  // Sets the parent's property when it exists, else defines it (enumerable).
  void publish();
  JSContext* cx() const;

  TJSEngine& engine_;
  JS::PersistentRootedValue value_;

private:
  std::string name_;
  TJSObject* parent_;
};

}  // namespace mirvanel
