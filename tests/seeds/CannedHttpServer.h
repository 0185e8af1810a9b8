// A loopback HTTP server for tests that answers every request with one canned
// reply and remembers the request lines. Binds 127.0.0.1 on a free port and
// stops (joined) when it goes out of scope.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mirvanel::test {

class CannedHttpServer {
public:
  explicit CannedHttpServer(std::string reply);
  ~CannedHttpServer();
  CannedHttpServer(const CannedHttpServer&) = delete;
  CannedHttpServer& operator=(const CannedHttpServer&) = delete;

  int port() const { return port_; }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  std::vector<std::string> requestLines() const;

private:
  void Run();
  std::string reply_;
  int listenFd_ = -1;
  int wakeFd_[2] = {-1, -1};
  int port_ = 0;
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  std::thread thread_;
};

}  // namespace mirvanel::test
