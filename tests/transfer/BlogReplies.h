// Replies and request probes for the tests that talk to a loopback server.
#pragma once

#include <string>

#include "tests/wire/ScriptedServer.h"

namespace mirvanel::test {

// Content-Length counts the body's bytes. extraHeaders goes before the blank line, so each header
// in it must end with CRLF. Statuses other than 200, 302 and 404 get the reason "Error".
inline std::string HttpAnswer(int status, const std::string& body, const std::string& extraHeaders = {}) {
  const char* reason = status == 200 ? "OK" : status == 302 ? "Found" : status == 404 ? "Not Found" : "Error";
  return "HTTP/1.0 " + std::to_string(status) + " " + reason + "\r\nContent-Type: text/xml\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n" + extraHeaders + "\r\n" + body;
}

// A reply of one struct with the given members (name, string value pairs).
inline std::string StructReply(std::initializer_list<std::pair<std::string, std::string>> members) {
  // Every member value is typed as a string, and names and values go in as given, without
  // escaping.
  std::string s = "<?xml version=\"1.0\"?><methodResponse><params><param><value><struct>";
  for (const auto& [n, v] : members)
    s += "<member><name>" + n + "</name><value><string>" + v + "</string></value></member>";
  return s + "</struct></value></param></params></methodResponse>";
}

inline std::string ValueReply(const std::string& value) {
  return "<?xml version=\"1.0\"?><methodResponse><params><param><value><string>" + value +
         "</string></value></param></params></methodResponse>";
}

// An XML-RPC fault: an int faultCode and a string faultString inside the fault struct.
inline std::string FaultReply(int code, const std::string& text) {
  return "<?xml version=\"1.0\"?><methodResponse><fault><value><struct><member><name>faultCode</name><value><int>" +
         std::to_string(code) + "</int></value></member><member><name>faultString</name><value><string>" + text +
         "</string></value></member></struct></value></fault></methodResponse>";
}

inline std::string MethodOf(const RawRequest& r) {
  const auto a = r.body.find("<methodName>");
  const auto b = r.body.find("</methodName>");
  // 12 is the length of "<methodName>", so "<methodName>metaWeblog.getPost</methodName>" gives
  // "metaWeblog.getPost". Either tag missing gives an empty string.
  return a == std::string::npos || b == std::string::npos ? std::string() : r.body.substr(a + 12, b - a - 12);
}

// Without a CRLF, the whole head is returned.
inline std::string RequestLine(const RawRequest& r) { return r.head.substr(0, r.head.find("\r\n")); }

}  // namespace mirvanel::test
