// One connection of the local seed server: reads one request, loads the seed
// it names, and streams the chosen entry from its parts, honouring a byte
// range. Owned and joined by the listening daemon.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "engine/ByteRange.h"
#include "engine/SeedFormat.h"
#include "engine/SeedPartClient.h"
#include "common/net/TcpSocket.h"

namespace mirvanel {

class TSimpleConfig;

class TTCPHttpThrd {
public:
  // Bounds on what a caller may send; the peer is local but still untrusted.
  static constexpr std::size_t kMaxLine = 8192;
  static constexpr int kMaxHeaderLines = 100;
  static constexpr std::int64_t kMaxRequestBody = 1024 * 1024;
  static constexpr int kReadTimeoutMs = 120000;
  // The request line, headers and body must all arrive within this time, so
  // idle and slow-drip connections cannot hold the server.
  static constexpr int kHeadTimeoutMs = 5000;
  // Every connection is held to 2 MiB per second.
  static constexpr std::int64_t kBytesPerSecond = 2097152;

  explicit TTCPHttpThrd(const TSimpleConfig& config);
  TTCPHttpThrd(const TTCPHttpThrd&) = delete;
  TTCPHttpThrd& operator=(const TTCPHttpThrd&) = delete;

  // The daemon accepts the connection into this socket before Execute.
  net::TcpSocket& Socket() { return socket_; }
  // The thread body: one request, one answer, then the connection closes.
  void Execute();
  // From any thread: ends every read, write, part fetch and throttle pause.
  void Abort();
  // From any thread: true once the whole request has arrived.
  bool HeadDone() const { return headDone_.load(std::memory_order_acquire); }

private:
  void Serve();
  bool ReadLine(std::string& line, std::int64_t deadline);
  bool HostAllowed() const;
  bool ReadRequest();
  int Process();
  int LoadEntry(const std::string& seed, std::int64_t num);
  int ServeGet();
  bool WriteHeaders(int status, std::int64_t length, const std::string& contentRange);
  // Fetches part index bytes from..to (to < 0: the whole part) and sends them.
  bool SendPart(std::size_t index, std::int64_t from, std::int64_t to, std::int64_t& remaining);
  bool SendBlock(const char* data, std::size_t size);

  const TSimpleConfig& config_;
  net::TcpSocket socket_;
  SeedPartClient part_;

  std::string method_;
  std::string target_;
  std::string protocol_;
  std::string host_;
  bool hasHost_ = false;
  RangeRequest range_;
  std::int64_t requestBodyLength_ = -1;
  SeedEntry entry_;

  std::int64_t throttleTick_ = 0;
  std::int64_t bytesSince_ = 0;

  std::atomic<bool> headDone_{false};

  std::mutex abortMutex_;
  std::condition_variable abortCv_;
  bool aborted_ = false;
};

}  // namespace mirvanel
