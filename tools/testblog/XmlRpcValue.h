// XML-RPC values as the test blog receives and answers them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace mirvanel::testblog {

struct XmlRpcValue {
  enum class Type { String, Int, Boolean, Double, DateTime, Base64, Array, Struct, Nil };

  Type type = Type::String;
  std::string text;  // scalars as written (Base64 already decoded)
  std::vector<XmlRpcValue> items;                            // Array
  std::vector<std::pair<std::string, XmlRpcValue>> members;  // Struct, in order

  static XmlRpcValue Str(std::string s) { return Scalar(Type::String, std::move(s)); }
  static XmlRpcValue Int(int64_t v) { return Scalar(Type::Int, std::to_string(v)); }
  static XmlRpcValue Bool(bool v) { return Scalar(Type::Boolean, v ? "1" : "0"); }
  static XmlRpcValue Date(std::string iso) { return Scalar(Type::DateTime, std::move(iso)); }
  static XmlRpcValue Scalar(Type t, std::string s) {
    XmlRpcValue v;
    v.type = t;
    v.text = std::move(s);
    return v;
  }
  static XmlRpcValue Arr() {
    XmlRpcValue v;
    v.type = Type::Array;
    return v;
  }
  static XmlRpcValue Obj() {
    XmlRpcValue v;
    v.type = Type::Struct;
    return v;
  }
  XmlRpcValue& Add(XmlRpcValue v) {
    items.push_back(std::move(v));
    return *this;
  }
  XmlRpcValue& Set(std::string name, XmlRpcValue v) {
    members.emplace_back(std::move(name), std::move(v));
    return *this;
  }
  // The member of that name, or nullptr.
  const XmlRpcValue* Member(const std::string& name) const;
  // Text of a scalar, "" for anything else.
  std::string AsText() const { return type == Type::Array || type == Type::Struct ? std::string() : text; }
};

struct XmlRpcCall {
  std::string method;
  std::vector<XmlRpcValue> params;
};

// Parses a methodCall; false (with a reason) for anything else.
bool ParseXmlRpcCall(const std::string& body, XmlRpcCall& call, std::string& error);

// A methodResponse with one parameter. With untyped set, scalars are written
// without their type element, as some blogs answer.
std::string WriteXmlRpcResponse(const XmlRpcValue& value, bool untyped);
std::string WriteXmlRpcFault(int code, const std::string& text, bool untyped);
// A methodCall, as a client sends it; the saved state file uses it too.
std::string WriteXmlRpcCall(const XmlRpcCall& call);

// Escapes & < > for element text.
std::string XmlEscape(const std::string& text);

}  // namespace mirvanel::testblog
