/*
 * Runs a loopback HTTP server on a background thread that accepts one connection at a time and
 * hands each to the test's script. Requests the script reads are recorded under a mutex, so the
 * test thread can copy them out with Requests() while the server keeps appending. The constructor
 * listens on port "0" so the system picks a free port, and reads that port back before the thread
 * starts. The destructor sets the stop flag and aborts both sockets, so any blocked Accept or Recv
 * returns and the join cannot hang.
 */
#include "tests/wire/ScriptedServer.h"

#include <stdexcept>

#include "common/TextHelpers.h"

namespace mirvanel::test {

// Splits at CR LF and stops at the first empty line or when no CR LF is left, so the blank line
// and anything after it are dropped. For example, "GET / HTTP/1.1\r\nHost: x\r\n\r\n" gives two
// lines.
std::vector<std::string> RawRequest::Lines() const {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    size_t end = head.find("\r\n", start);
    if (end == std::string::npos || end == start) break;
    lines.push_back(head.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::string RawRequest::Header(const std::string& name) const {
  for (const std::string& line : Lines())
    if (StartsWithNoCase(line, name + ":")) return Trim(line.substr(name.size() + 1));
  return {};
}

ScriptedServer::ScriptedServer(Script script, bool tls, std::string certFile, std::string keyFile)
    : script_(std::move(script)), tls_(tls), certFile_(std::move(certFile)), keyFile_(std::move(keyFile)) {
  if (!listener_.Listen("127.0.0.1", "0")) throw std::runtime_error("listen failed: " + listener_.LastErrorText());
  port_ = listener_.LocalPort();
  // The thread starts only after port_ is set and listening has succeeded.
  thread_ = std::thread([this] { Run(); });
}

ScriptedServer::~ScriptedServer() {
  // The flag is set first so that Run leaves its loop once the aborted Accept or script returns.
  stop_.store(true);
  listener_.Abort();
  conn_.Abort();
  thread_.join();
}

std::string ScriptedServer::Url(const std::string& path) const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + path;
}

void ScriptedServer::Run() {
  while (!stop_.load()) {
    // The 200 ms limit makes Run check stop_ several times a second even without an abort. Any
    // error other than a timeout, such as an abort, ends the loop.
    if (!listener_.Accept(conn_, 200)) {
      if (listener_.LastError() == net::NetError::Timeout) continue;
      break;
    }
    // The counter goes up before the TLS handshake, so connections whose handshake fails are
    // counted too.
    connections_.fetch_add(1);
    if (!tls_ || conn_.AcceptTls(certFile_, keyFile_, 5000)) script_(*this, conn_);
    conn_.Close();
  }
}

bool ScriptedServer::ReadHead(net::TcpSocket& conn, RawRequest& out) {
  out = RawRequest{};
  for (;;) {
    std::string line = conn.RecvLine(30000);
    if (conn.LastError() != net::NetError::None) return false;
    // RecvLine drops the line ending, so the head is rebuilt with CR LF whatever ending the client
    // sent.
    out.head += line + "\r\n";
    if (line.empty()) break;
  }
  Record(out);
  return true;
}

bool ScriptedServer::ReadRequest(net::TcpSocket& conn, RawRequest& out) {
  out = RawRequest{};
  for (;;) {
    std::string line = conn.RecvLine(30000);
    if (conn.LastError() != net::NetError::None) return false;
    out.head += line + "\r\n";
    if (line.empty()) break;
  }
  std::string length = out.Header("Content-Length");
  // When Content-Length is absent or zero, no body is read.
  if (!length.empty() && std::stoll(length) > 0) {
    out.body = conn.RecvBuffer(std::stoll(length), 30000);
    if (conn.LastError() != net::NetError::None) return false;
  }
  Record(out);
  return true;
}

void ScriptedServer::Record(const RawRequest& r) {
  std::lock_guard<std::mutex> lock(mutex_);
  requests_.push_back(r);
}

std::vector<RawRequest> ScriptedServer::Requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

}  // namespace mirvanel::test
