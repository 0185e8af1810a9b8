/*
 * Converts between XML-RPC text and XmlRpcValue trees: ParseXmlRpcCall runs libxml2 over a request
 * body and ReadValue turns each value element, recursively, into a value, while WriteValue renders
 * a tree back into text that the response, fault and call writers wrap in their envelopes. Reading
 * is lenient: untagged values and unknown type tags become strings, and missing names or values
 * become empty ones. The untyped flag is passed down the whole tree, so nested scalars are written
 * bare too. libxml2 is initialised once per process, on the first parse.
 */
#include "tools/testblog/XmlRpcValue.h"

#include <climits>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <memory>
#include <mutex>

#include "common/Base64.h"

namespace mirvanel::testblog {

namespace {

std::string Name(xmlNodePtr n) { return n && n->name ? reinterpret_cast<const char*>(n->name) : ""; }

// xmlNodeGetContent concatenates the text of all descendants into a buffer that must be released
// with xmlFree, hence the copy before freeing.
std::string Text(xmlNodePtr n) {
  xmlChar* c = xmlNodeGetContent(n);
  std::string s = c ? reinterpret_cast<const char*>(c) : "";
  xmlFree(c);
  return s;
}

// Skips text and comment nodes, so whitespace between tags never counts as the typed child.
xmlNodePtr FirstElement(xmlNodePtr n) {
  for (xmlNodePtr c = n ? n->children : nullptr; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE) return c;
  return nullptr;
}

XmlRpcValue ReadValue(xmlNodePtr valueNode) {
  xmlNodePtr typed = FirstElement(valueNode);
  // A value with no child element is a string, so <value>abc</value> reads as "abc".
  if (!typed) return XmlRpcValue::Str(Text(valueNode));
  std::string tag = Name(typed);
  using T = XmlRpcValue::Type;
  if (tag == "string") return XmlRpcValue::Str(Text(typed));
  // All three integer tags keep their digits as text; no range check is made here.
  if (tag == "i4" || tag == "int" || tag == "i8") return XmlRpcValue::Scalar(T::Int, Text(typed));
  if (tag == "boolean") return XmlRpcValue::Scalar(T::Boolean, Text(typed));
  if (tag == "double") return XmlRpcValue::Scalar(T::Double, Text(typed));
  if (tag == "dateTime.iso8601") return XmlRpcValue::Scalar(T::DateTime, Text(typed));
  if (tag == "nil") return XmlRpcValue::Scalar(T::Nil, "");
  if (tag == "base64") {
    // Decoded straight from the parser's text: media parts are megabytes.
    std::unique_ptr<xmlChar, void (*)(void*)> text(xmlNodeGetContent(typed), xmlFree);
    std::string bytes;
    Base64Decode(text ? reinterpret_cast<const char*>(text.get()) : "", bytes);
    return XmlRpcValue::Scalar(T::Base64, std::move(bytes));
  }
  if (tag == "array") {
    XmlRpcValue v = XmlRpcValue::Arr();
    for (xmlNodePtr data = typed->children; data; data = data->next) {
      // Children of the array other than data elements, and non-value children of data, are
      // ignored.
      if (data->type != XML_ELEMENT_NODE || Name(data) != "data") continue;
      for (xmlNodePtr item = data->children; item; item = item->next)
        if (item->type == XML_ELEMENT_NODE && Name(item) == "value") v.items.push_back(ReadValue(item));
    }
    return v;
  }
  if (tag == "struct") {
    XmlRpcValue v = XmlRpcValue::Obj();
    for (xmlNodePtr m = typed->children; m; m = m->next) {
      if (m->type != XML_ELEMENT_NODE || Name(m) != "member") continue;
      std::string name;
      XmlRpcValue value;
      for (xmlNodePtr part = m->children; part; part = part->next) {
        if (part->type != XML_ELEMENT_NODE) continue;
        // A member lacking a name gets "", one lacking a value gets a default empty string;
        // duplicate names are all kept in order.
        if (Name(part) == "name") name = Text(part);
        if (Name(part) == "value") value = ReadValue(part);
      }
      v.Set(name, std::move(value));
    }
    return v;
  }
  // Any other tag becomes a string of its text.
  return XmlRpcValue::Str(Text(typed));
}

void WriteValue(const XmlRpcValue& v, bool untyped, std::string& out) {
  using T = XmlRpcValue::Type;
  out += "<value>";
  switch (v.type) {
    case T::Array:
      out += "<array><data>";
      for (const XmlRpcValue& item : v.items) WriteValue(item, untyped, out);
      out += "</data></array>";
      break;
    case T::Struct:
      out += "<struct>";
      for (const auto& [name, value] : v.members) {
        out += "<member><name>" + XmlEscape(name) + "</name>";
        WriteValue(value, untyped, out);
        out += "</member>";
      }
      out += "</struct>";
      break;
    default: {
      // Indexed by the order of the Type enum; the two empty slots are Array and Struct, which the
      // cases above handle.
      static const char* kTags[] = {"string", "int", "boolean", "double", "dateTime.iso8601", "base64", "", "", "nil"};
      std::string tag = kTags[static_cast<int>(v.type)];
      std::string text = v.type == T::Base64 ? Base64Encode(v.text) : XmlEscape(v.text);
      // Untyped output writes scalars as bare text, base64 still encoded, but nil keeps its
      // element since it has no text to stand for it.
      if (untyped && v.type != T::Nil)
        out += text;
      else if (v.type == T::Nil)
        out += "<nil/>";
      else
        out += "<" + tag + ">" + text + "</" + tag + ">";
    }
  }
  out += "</value>";
}

}  // namespace

// Linear search in member order, so with duplicate names the first one wins.
const XmlRpcValue* XmlRpcValue::Member(const std::string& name) const {
  for (const auto& [n, v] : members)
    if (n == name) return &v;
  return nullptr;
}

// Only the three characters that matter in element text are replaced; quotes pass through
// unchanged.
std::string XmlEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '&') out += "&amp;";
    else if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else out += c;
  }
  return out;
}

bool ParseXmlRpcCall(const std::string& body, XmlRpcCall& call, std::string& error) {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
  // xmlReadMemory takes an int length, so larger bodies are refused here rather than cut short by
  // the cast.
  if (body.size() > static_cast<size_t>(INT_MAX)) {
    error = "request too large";
    return false;
  }
  // Our own server and our own client: large media parts are expected, entities are not.
  std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> doc(
      xmlReadMemory(body.data(), static_cast<int>(body.size()), nullptr, nullptr,
                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE),
      xmlFreeDoc);
  // With NOERROR and NOWARNING libxml2 prints nothing, so a null document is the only sign of a
  // failed parse; NONET forbids network fetches and HUGE lifts its size limits for large base64
  // parts.
  if (!doc) {
    error = "not well-formed XML";
    return false;
  }
  xmlNodePtr root = xmlDocGetRootElement(doc.get());
  if (!root || Name(root) != "methodCall") {
    error = "not a methodCall";
    return false;
  }
  // Reset only once the document is known to be a methodCall, so the earlier failures leave the
  // caller's call untouched.
  call = XmlRpcCall{};
  for (xmlNodePtr n = root->children; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE) continue;
    // A repeated methodName overwrites the earlier one, so the last wins.
    if (Name(n) == "methodName") call.method = Text(n);
    if (Name(n) == "params")
      for (xmlNodePtr p = n->children; p; p = p->next) {
        if (p->type != XML_ELEMENT_NODE || Name(p) != "param") continue;
        xmlNodePtr value = FirstElement(p);
        // A param with no element child counts as an empty string, so later params keep their
        // positions.
        call.params.push_back(value ? ReadValue(value) : XmlRpcValue::Str(""));
      }
  }
  if (call.method.empty()) {
    error = "no methodName";
    return false;
  }
  return true;
}

std::string WriteXmlRpcResponse(const XmlRpcValue& value, bool untyped) {
  std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<methodResponse><params><param>";
  WriteValue(value, untyped, out);
  out += "</param></params></methodResponse>\n";
  return out;
}

std::string WriteXmlRpcCall(const XmlRpcCall& call) {
  std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<methodCall><methodName>" +
                    XmlEscape(call.method) + "</methodName><params>";
  for (const XmlRpcValue& p : call.params) {
    out += "<param>";
    WriteValue(p, false, out);
    out += "</param>";
  }
  out += "</params></methodCall>\n";
  return out;
}

// Faults go through the same writer, so with untyped set the code and the string are written bare
// as well.
std::string WriteXmlRpcFault(int code, const std::string& text, bool untyped) {
  XmlRpcValue f = XmlRpcValue::Obj();
  f.Set("faultCode", XmlRpcValue::Int(code)).Set("faultString", XmlRpcValue::Str(text));
  std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<methodResponse><fault>";
  WriteValue(f, untyped, out);
  out += "</fault></methodResponse>\n";
  return out;
}

}  // namespace mirvanel::testblog
