// What a native object shows to scripts through the bridge: its published
// properties and methods, declared once per class. Scripts reach them by name;
// the bridge converts values by the declared kinds, so a native never sees a
// script value it did not ask for.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

namespace mirvanel {

class TPublishedClass;

// Base of every native object that may be handed to scripts.
class TPublishedObject {
public:
  virtual const TPublishedClass& publishedClass() const = 0;

protected:
  ~TPublishedObject() = default;
};

// Kinds a published property can have. Ordinal kinds (integer, character,
// enumeration, Boolean) read as integers, a Boolean as 0 or 1; text reads as a
// string; float and 64-bit integer read as null.
enum class TPropertyKind { Integer, Char, Enumeration, Boolean, Float, Int64, Text };

// Kinds of method parameters; every argument is converted to its parameter's kind.
enum class TParamKind { Text, Integer, Boolean };

// A property value: ordinal kinds as int64_t, Float as double, Text as UTF-8.
using TPublishedValue = std::variant<std::int64_t, double, std::string>;

// The converted arguments of one method call, one per declared parameter.
class TBridgeArgs {
public:
  struct Arg {
    std::string text;
    std::int32_t integer = 0;
    bool flag = false;
  };
  explicit TBridgeArgs(std::vector<Arg> args) : args_(std::move(args)) {}

  std::size_t size() const { return args_.size(); }
  const std::string& text(std::size_t i) const { return args_.at(i).text; }
  std::int32_t integer(std::size_t i) const { return args_.at(i).integer; }
  bool flag(std::size_t i) const { return args_.at(i).flag; }

private:
  std::vector<Arg> args_;
};

struct TPublishedProperty {
  std::string name;
  TPropertyKind kind;
  std::function<TPublishedValue(const TPublishedObject&)> get;
  std::function<void(TPublishedObject&, const TPublishedValue&)> set;  // empty: read-only
};

struct TPublishedMethod {
  std::string name;
  std::vector<TParamKind> params;
  std::function<void(TPublishedObject&, const TBridgeArgs&)> invoke;
};

// The published surface of one class; an ancestor's surface comes after the
// class's own, and a name the class declares hides the ancestor's.
class TPublishedClass {
public:
  explicit TPublishedClass(std::string name, const TPublishedClass* ancestor = nullptr)
      : name_(std::move(name)), ancestor_(ancestor) {}
  TPublishedClass(const TPublishedClass&) = delete;
  TPublishedClass& operator=(const TPublishedClass&) = delete;

  const std::string& name() const { return name_; }
  const TPublishedClass* ancestor() const { return ancestor_; }

  const TPublishedProperty* findProperty(const std::string& name) const {
    for (const TPublishedClass* c = this; c; c = c->ancestor_)
      for (const auto& p : c->properties_)
        if (p.name == name) return &p;
    return nullptr;
  }
  const TPublishedMethod* findMethod(const std::string& name) const {
    for (const TPublishedClass* c = this; c; c = c->ancestor_)
      for (const auto& m : c->methods_)
        if (m.name == name) return &m;
    return nullptr;
  }
  // True when the method belongs to this class or an ancestor: a method taken
  // from one object must not be run on an object of another class.
  bool owns(const TPublishedMethod* method) const {
    for (const TPublishedClass* c = this; c; c = c->ancestor_)
      for (const auto& m : c->methods_)
        if (&m == method) return true;
    return false;
  }

  // Every visible property and method name, the class's own first.
  std::vector<const TPublishedProperty*> allProperties() const {
    std::vector<const TPublishedProperty*> out;
    for (const TPublishedClass* c = this; c; c = c->ancestor_)
      for (const auto& p : c->properties_)
        if (findProperty(p.name) == &p) out.push_back(&p);
    return out;
  }
  std::vector<const TPublishedMethod*> allMethods() const {
    std::vector<const TPublishedMethod*> out;
    for (const TPublishedClass* c = this; c; c = c->ancestor_)
      for (const auto& m : c->methods_)
        if (findMethod(m.name) == &m && !findProperty(m.name)) out.push_back(&m);
    return out;
  }

protected:
  // Declarations happen while the class is built, before any engine sees it;
  // the lists never change afterwards, so pointers into them stay valid.
  std::vector<TPublishedProperty> properties_;
  std::vector<TPublishedMethod> methods_;

private:
  std::string name_;
  const TPublishedClass* ancestor_;
};

// Typed declarations for a native class T (derived from TPublishedObject).
template <class T>
class TPublishedClassOf : public TPublishedClass {
public:
  using TPublishedClass::TPublishedClass;

  TPublishedClassOf& property(std::string name, TPropertyKind kind,
                              std::function<TPublishedValue(const T&)> get,
                              std::function<void(T&, const TPublishedValue&)> set = {}) {
    TPublishedProperty p{std::move(name), kind, nullptr, nullptr};
    p.get = [get = std::move(get)](const TPublishedObject& o) { return get(static_cast<const T&>(o)); };
    if (set) p.set = [set = std::move(set)](TPublishedObject& o, const TPublishedValue& v) { set(static_cast<T&>(o), v); };
    properties_.push_back(std::move(p));
    return *this;
  }

  TPublishedClassOf& method(std::string name, std::vector<TParamKind> params,
                            std::function<void(T&, const TBridgeArgs&)> invoke) {
    TPublishedMethod m{std::move(name), std::move(params), nullptr};
    m.invoke = [invoke = std::move(invoke)](TPublishedObject& o, const TBridgeArgs& a) { invoke(static_cast<T&>(o), a); };
    methods_.push_back(std::move(m));
    return *this;
  }
};

}  // namespace mirvanel
