// A loopback HTTP or HTTPS server for the update tests: fixed answers per
// path, a certificate made at run time and trusted through SSL_CERT_FILE.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mirvanel::test {

struct Served {
  int status = 200;
  std::string body;
  bool cutShort = false;  // announces the whole length, sends half, closes
  // > 0: sends that many bytes instead of body, made on the fly so the test
  // process holds none of them; announced unless lengthUnknown.
  std::int64_t generated = 0;
  bool lengthUnknown = false;
};

class TestWebServer {
public:
  explicit TestWebServer(bool tls);
  ~TestWebServer();
  TestWebServer(const TestWebServer&) = delete;
  TestWebServer& operator=(const TestWebServer&) = delete;

  void serve(const std::string& path, Served answer);
  // "https://127.0.0.1:<port>" (or http), no trailing "/".
  std::string base() const;
  std::vector<std::string> requests() const;

  // Makes the certificate once per process and points SSL_CERT_FILE at it.
  // Call before any thread starts.
  static void TrustTestCertificate();

private:
  void run();
  void handle(int fd);

  bool tls_;
  int listen_ = -1;
  int port_ = 0;
  void* ctx_ = nullptr;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::map<std::string, Served> answers_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

}  // namespace mirvanel::test
