// A one-file web server for the address-stream tests: binds 127.0.0.1 on a
// free port, answers every GET with the same body (the first part at once,
// the rest after release()), and stops when destroyed.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace mirvanel::test {

class LoopbackHttpServer {
public:
  // status 200 serves the body; any other status answers with no body.
  LoopbackHttpServer(std::string body, size_t firstPart, int status = 200, bool sendLength = true);
  ~LoopbackHttpServer();
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

  std::string url(const std::string& path = "/tone") const;
  void release();
  int requests() const { return requests_; }

private:
  void run();
  void serve(int fd);
  bool waitForRelease();

  const std::string body_;
  const size_t firstPart_;
  const int status_;
  const bool sendLength_;
  int listener_ = -1;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool released_ = false;
  bool stopping_ = false;
  std::atomic<int> requests_{0};
};

}  // namespace mirvanel::test
