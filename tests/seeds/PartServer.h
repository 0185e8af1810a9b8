// A loopback server of stored parts for the seed tests: GET and HEAD of the
// paths it was given, with byte ranges, plus switches for the faults a blog
// shows (ranges ignored, length not announced, a path that never answers).
// Binds 127.0.0.1 on a free port; every connection thread is joined, and
// stalled ones are cut, when it goes out of scope.
#pragma once

#include <atomic>
#include <list>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mirvanel::test {

class PartServer {
public:
  PartServer();
  ~PartServer();
  PartServer(const PartServer&) = delete;
  PartServer& operator=(const PartServer&) = delete;

  // Serves bytes at path; returns the address.
  std::string Put(const std::string& path, std::string bytes);
  // Announces the whole length of bytes but closes after cutAt of them.
  std::string PutCut(const std::string& path, std::string bytes, std::size_t cutAt);
  // A path that accepts the request and never answers.
  std::string Stall(const std::string& path);
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
  int port() const { return port_; }

  std::atomic<bool> honourRanges{true};
  std::atomic<bool> announceLength{true};
  // Every request, as "METHOD path range" (range empty when none).
  std::vector<std::string> Requests() const;
  int StalledNow() const { return stalled_.load(); }

private:
  void Run();
  void Serve(int fd);

  int listenFd_ = -1;
  int wakeFd_[2] = {-1, -1};
  int port_ = 0;
  mutable std::mutex mutex_;
  std::map<std::string, std::string> files_;
  std::map<std::string, bool> stalls_;
  std::map<std::string, std::size_t> cuts_;
  std::vector<std::string> requests_;
  std::list<std::thread> threads_;
  std::list<int> openFds_;
  std::atomic<int> stalled_{0};
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace mirvanel::test
