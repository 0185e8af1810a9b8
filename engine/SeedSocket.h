// A blocking TCP connection for the seed server and its part client, with
// timeouts and an abort that another thread may call at any time to end every
// wait at once. Stands in for the shared socket layer until that is in.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace mirvanel {

class SeedSocket {
public:
  SeedSocket() = default;
  explicit SeedSocket(int acceptedFd);
  ~SeedSocket();
  SeedSocket(const SeedSocket&) = delete;
  SeedSocket& operator=(const SeedSocket&) = delete;

  bool Connect(const std::string& host, int port, int timeoutMs);
  bool SendAll(std::string_view data);
  // One line without its CR LF; false on error, timeout, closed peer, or a
  // line longer than maxLength.
  bool ReadLine(std::string& line, std::size_t maxLength, int timeoutMs);
  // Up to capacity bytes: > 0 bytes read, 0 the peer closed, -1 error or timeout.
  long Receive(char* buffer, std::size_t capacity, int timeoutMs);
  // Reads and drops n bytes.
  bool Skip(std::int64_t n, int timeoutMs);
  // The peer's IPv4 address as text, empty when unknown.
  std::string PeerAddress() const;

  void Abort();
  bool Aborted() const;
  void Close();

private:
  bool Wait(short events, int timeoutMs);
  long Fill(int timeoutMs);

  mutable std::mutex mutex_;  // guards fd_ against Abort from another thread
  int fd_ = -1;
  bool aborted_ = false;
  std::string buffered_;
  std::size_t bufferPos_ = 0;
};

}  // namespace mirvanel
