// The local seed server's listening thread. It picks its port, tells the main
// window by message 11025, and runs one TTCPHttpThrd per accepted connection.
// It owns those threads and joins them; stopping aborts every connection's
// socket and part fetch, so the stop never waits out a read.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

#include "common/WindowMessages.h"
#include "common/net/TcpSocket.h"
#include "platform/MessageTarget.h"

namespace mirvanel {

class TSimpleConfig;
class TTCPHttpThrd;

inline constexpr int kSeedServerDefaultPort = 10024;

class TTCPHttpDaemon {
public:
  // Connections served at once. A connection beyond them takes the place of
  // the oldest one still waiting for its request; with none such it is closed
  // unanswered. A request that has not arrived whole after the handler's head
  // time-out is cut off, so idle connections never keep a player out for long.
  static constexpr int kMaxConnections = 32;

  // configuredPort > 0: that port; < 0: no server; 0: defaultPort unless
  // something already listens there. defaultPort is a parameter for tests.
  TTCPHttpDaemon(MessageTarget* window, std::int32_t configuredPort, const TSimpleConfig& config,
                 int defaultPort = kSeedServerDefaultPort);
  // Stops and joins (see Wait).
  ~TTCPHttpDaemon();
  TTCPHttpDaemon(const TTCPHttpDaemon&) = delete;
  TTCPHttpDaemon& operator=(const TTCPHttpDaemon&) = delete;

  // Called once on the listening thread as its last act, after Finished()
  // became true (also when no server was wanted); it must not block. Set
  // before Start.
  void SetOnFinished(std::function<void()> onFinished) { onFinished_ = std::move(onFinished); }
  void Start();
  // Asks the server to stop and aborts every connection; returns at once.
  void Terminate();
  // Terminates and joins every thread. The listening thread may be waiting
  // on the window with 11025, so the window's thread calls this only once
  // Finished() is true or its message target is closed.
  void Wait();
  bool Finished() const { return finished_.load(std::memory_order_acquire); }

  // The port in use by the process's server, 0 when none.
  static std::int32_t ServerPort();

private:
  struct Connection;
  void Run();
  bool Listen(int port);
  void Accept();
  void Reap(bool all);
  void CutOffLateHeads();

  MessageTarget* window_;
  std::int32_t configuredPort_;
  const TSimpleConfig& config_;
  int defaultPort_;

  std::function<void()> onFinished_;
  std::thread thread_;
  std::atomic<bool> terminated_{false};
  std::atomic<bool> finished_{false};
  net::TcpSocket listener_;

  std::mutex connectionsMutex_;
  std::list<std::unique_ptr<Connection>> connections_;
};

}  // namespace mirvanel
