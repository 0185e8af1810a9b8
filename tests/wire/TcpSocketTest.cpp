/*
 * Exercises TcpSocket over loopback: line endings split across packets, the line-length cap,
 * timeout versus peer close, aborts from another thread, the per-chunk receive event, refused
 * connects and stalled name lookups. Pair builds a connected listener, server and client.
 * SlowNameServer is installed through Resolver::SetFunctionForTests and holds each lookup until
 * the test answers or 10 s pass. Every test that installs it ends with Finish, which waits for the
 * lookup to leave and removes the hook.
 */
#include <gtest/gtest.h>

#include <netdb.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "common/net/Resolver.h"
#include "common/net/TcpSocket.h"

namespace mirvanel::net {
namespace {

// A connected pair on loopback: the test writes on one end and reads on the other.
struct Pair {
  TcpSocket listener, server, client;
  Pair() {
    EXPECT_TRUE(listener.Listen("127.0.0.1", "0"));
    // Accept runs on its own thread while Connect runs here. The join makes sure server is set
    // before the test uses it.
    std::thread t([this] { EXPECT_TRUE(listener.Accept(server, 5000)); });
    EXPECT_TRUE(client.Connect("127.0.0.1", std::to_string(listener.LocalPort()), 5000));
    t.join();
  }
};

// The pause gives each piece a chance to arrive as a packet of its own.
void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(30)); }

TEST(TcpSocket, LinesEndInCrLfLfOrCrEvenAcrossPackets) {
  Pair p;
  // Each piece is sent on its own so a CR and its LF can arrive apart.
  for (const char* piece : {"a\r", "\nb\n", "c\r", "\r\n", "d\r", "body"}) {
    ASSERT_TRUE(p.server.SendString(piece));
    Pause();
  }
  // Traced: "a\r" then "\n" form one ending, giving "a". Then "b\n" gives "b". In "c\r" followed
  // by "\r\n", the first CR is a lone ending for "c" and the CR LF after it gives "". The CR after
  // "d" is followed by "b", so it ends "d" alone.
  for (const char* want : {"a", "b", "c", "", "d"}) EXPECT_EQ(p.client.RecvLine(2000), want);
  EXPECT_EQ(p.client.RecvBuffer(4, 2000), "body");  // the CR ended "d"; nothing of the body is lost
}

TEST(TcpSocket, ALineLongerThanTheCapFails) {
  Pair p;
  ASSERT_TRUE(p.server.SendString(std::string(200, 'x') + "\n"));
  // The second argument is the cap of 100. The 200-character line exceeds it, so the result is
  // empty.
  EXPECT_EQ(p.client.RecvLine(2000, 100), "");
  EXPECT_EQ(p.client.LastError(), NetError::LineTooLong);
}

TEST(TcpSocket, PeerCloseReadsAsResetAndSilenceAsTimeout) {
  Pair p;
  EXPECT_EQ(p.client.RecvPacket(100), "");
  EXPECT_EQ(p.client.LastError(), NetError::Timeout);
  ASSERT_TRUE(p.server.SendString("last"));
  p.server.Close();
  // Ten bytes are asked for, but only the four sent bytes come back before the close.
  EXPECT_EQ(p.client.RecvBuffer(10, 2000), "last");  // fewer than asked, with the reason
  EXPECT_EQ(p.client.LastError(), NetError::Reset);
}

TEST(TcpSocket, AbortReleasesBlockedCallsAtOnceAndHoldsUntilReset) {
  Pair p;
  std::thread aborter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    p.client.Abort();
    p.listener.Abort();
  });
  // The 600000 ms limit means a passing result can only come from the abort.
  EXPECT_EQ(p.client.RecvLine(600000), "");  // only the abort can end this in time
  EXPECT_EQ(p.client.LastError(), NetError::Aborted);
  TcpSocket other;
  EXPECT_FALSE(p.listener.Accept(other, 600000));
  EXPECT_EQ(p.listener.LastError(), NetError::Aborted);
  aborter.join();
  // The abort stays in force after the blocked calls return, and only ResetAbort lifts it.
  EXPECT_FALSE(p.client.SendString("x"));
  p.client.ResetAbort();
  EXPECT_TRUE(p.client.SendString("x"));
}

TEST(TcpSocket, StreamReadsGoThroughTheEventInChunks) {
  Pair p;
  const std::string body(150000, 'z');
  std::thread writer([&] { p.server.SendString(body); });
  std::vector<int64_t> chunks;
  p.client.OnDataReceived = [&](TcpSocket&, const char*, int64_t n) { chunks.push_back(n); };
  std::string got;
  ASSERT_TRUE(p.client.RecvBufferToString(got, 150000, 5000));
  writer.join();
  EXPECT_EQ(got, body);
  // The event fires per chunk of at most 65536 bytes: 150000 = 65536 + 65536 + 18928.
  EXPECT_EQ(chunks, (std::vector<int64_t>{65536, 65536, 150000 - 2 * 65536}));
}

TEST(TcpSocket, ConnectFailures) {
  TcpSocket probe;
  ASSERT_TRUE(probe.Listen("127.0.0.1", "0"));
  std::string port = std::to_string(probe.LocalPort());
  // Closing the probe leaves a port with no listener, so the connect below is refused.
  probe.Close();
  TcpSocket s;
  EXPECT_FALSE(s.Connect("127.0.0.1", port, 2000));
  EXPECT_EQ(s.LastError(), NetError::Connect);
}

// A name server that answers only when the test lets it (or 10 s pass), and
// then with the loopback address.
struct SlowNameServer {
  // State is static because Lookup must be a plain function pointer that cannot capture anything.
  // The count of threads inside Lookup and the answer flag are guarded by this mutex.
  static inline std::mutex mutex;
  static inline std::condition_variable cv;
  static inline int inside = 0;
  static inline bool answer = false;

  static int Lookup(const char*, const char* port, const addrinfo* hints, addrinfo** result) {
    std::unique_lock lock(mutex);
    ++inside;
    cv.notify_all();
    cv.wait_for(lock, std::chrono::seconds(10), [] { return answer; });
    --inside;
    cv.notify_all();
    // Whatever the name, Lookup resolves to loopback with the requested port.
    return getaddrinfo("127.0.0.1", port, hints, result);
  }
  static void Finish() {
    std::unique_lock lock(mutex);
    answer = true;
    cv.notify_all();
    // Finish waits for the lookup to leave, because a Connect that timed out may leave it still
    // running. Only then does it reset answer and the hook, so a later test does not inherit them.
    cv.wait_for(lock, std::chrono::seconds(10), [] { return inside == 0; });
    answer = false;
    Resolver::SetFunctionForTests(nullptr);
  }
};

TEST(TcpSocket, TheConnectTimeOutCoversAStalledNameLookup) {
  Resolver::SetFunctionForTests(&SlowNameServer::Lookup);
  TcpSocket s;
  auto start = std::chrono::steady_clock::now();
  // The 300 ms limit has to cover the lookup, which would otherwise stall for 10 s.
  EXPECT_FALSE(s.Connect("stalled.invalid", "80", 300));
  EXPECT_EQ(s.LastError(), NetError::Timeout);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  SlowNameServer::Finish();
}

TEST(TcpSocket, AbortEndsAStalledNameLookupAtOnce) {
  Resolver::SetFunctionForTests(&SlowNameServer::Lookup);
  TcpSocket s;
  std::thread aborter([&s] {
    std::unique_lock lock(SlowNameServer::mutex);
    // The abort waits until a lookup is inside, so it hits the stalled lookup rather than landing
    // before Connect starts.
    SlowNameServer::cv.wait_for(lock, std::chrono::seconds(5), [] { return SlowNameServer::inside > 0; });
    s.Abort();
  });
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(s.Connect("stalled.invalid", "80", 60000));
  EXPECT_EQ(s.LastError(), NetError::Aborted);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  aborter.join();
  SlowNameServer::Finish();
}

TEST(TcpSocket, ANameThatResolvesInTimeConnects) {
  TcpSocket listener;
  ASSERT_TRUE(listener.Listen("127.0.0.1", "0"));
  Resolver::SetFunctionForTests(&SlowNameServer::Lookup);
  {
    std::lock_guard lock(SlowNameServer::mutex);
    // The answer is set before Connect, so Lookup returns at once.
    SlowNameServer::answer = true;
  }
  TcpSocket s;
  EXPECT_TRUE(s.Connect("blog.invalid", std::to_string(listener.LocalPort()), 5000));
  SlowNameServer::Finish();
}

}  // namespace
}  // namespace mirvanel::net
