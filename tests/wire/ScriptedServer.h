// A loopback HTTP server for client tests: records every raw request and
// answers each connection with a script the test gives. One connection at a
// time, on 127.0.0.1 and a free port; stops (aborting whatever it waits on)
// when destroyed.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/net/TcpSocket.h"

namespace mirvanel::test {

struct RawRequest {
  std::string head;  // request line and header lines, each ending in CR LF, plus the empty line
  std::string body;  // as announced by Content-Length
  std::string Header(const std::string& name) const;  // value of the first such line, "" when absent
  std::vector<std::string> Lines() const;              // head split into lines, without the empty one
};

class ScriptedServer {
public:
  // Called once per accepted connection; it reads requests with ReadRequest
  // and writes whatever answer the test needs.
  using Script = std::function<void(ScriptedServer& server, net::TcpSocket& conn)>;

  explicit ScriptedServer(Script script, bool tls = false, std::string certFile = {}, std::string keyFile = {});
  ~ScriptedServer();

  int Port() const { return port_; }
  std::string Url(const std::string& path = "/") const;

  // Reads one request (head and a Content-Length body) and records it.
  bool ReadRequest(net::TcpSocket& conn, RawRequest& out);
  // Reads only the head and records it (for 100-continue and upload tests).
  bool ReadHead(net::TcpSocket& conn, RawRequest& out);
  void Record(const RawRequest& r);

  std::vector<RawRequest> Requests() const;
  int Connections() const { return connections_.load(); }
  bool Stopping() const { return stop_.load(); }

private:
  void Run();

  Script script_;
  bool tls_;
  std::string certFile_, keyFile_;
  net::TcpSocket listener_;
  net::TcpSocket conn_;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  mutable std::mutex mutex_;
  std::vector<RawRequest> requests_;
  std::thread thread_;
};

}  // namespace mirvanel::test
