/*
 * Runs the local seed HTTP server end to end over raw sockets. The fixture writes a seed listing
 * eight entries whose parts come from a BlogParts part server, starts a TTCPHttpDaemon on a free
 * port and waits until the port is announced to a PortWindow. Each test sends hand-built requests
 * through RawRequest or its own sockets, naming an entry by its num and the seed by local path or
 * URL, then checks the status line, headers and body. The fixture destructor's Wait stops the
 * server. The two SeedServerPort tests build their own daemon to check how the port is chosen.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <regex>

#include "engine/TSimpleConfig.h"
#include "engine/TTCPHttpDaemon.h"
#include "engine/TTCPHttpThrd.h"
#include "tests/seeds/BlogParts.h"
#include "tests/seeds/RawClient.h"
#include "tests/seeds/SeedFixture.h"
#include "tests/support/TestSupport.h"

namespace mirvanel {
namespace {

using test::FixtureFile;
using test::MakeSeed;
using test::RawRequest;

// A linear congruential generator in which each byte is bits 16 to 23 of the next state. For
// example, seed 7 gives the state 3429651764 and the first byte 108. Equal seeds give equal
// strings, so an expected body can be rebuilt.
std::string Bytes(std::size_t n, unsigned seed) {
  std::string s(n, '\0');
  unsigned x = seed;
  for (char& c : s) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 16);
  }
  return s;
}

std::string UrlEncode(const std::string& s) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    // Letters, digits and "/", ".", "-" and "_" pass through unchanged. Every other byte becomes
    // "%" plus two upper-case hex digits, so a space becomes "%20" and a NUL becomes "%00".
    if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Records every port the server announces.
class PortWindow {
public:
  PortWindow()
      : target_([this](unsigned message, WParam w, LParam) -> LResult {
          std::lock_guard lock(mutex_);
          // The port is carried in the WParam.
          if (message == kMsgSeedServerPort) ports_.push_back(static_cast<int>(w));
          return 0;
        }) {}
  // Stops the target before ports_ and mutex_, which its callback uses, are destroyed.
  ~PortWindow() { target_.stop(); }
  MessageTarget* target() { return &target_; }
  std::vector<int> ports() {
    std::lock_guard lock(mutex_);
    return ports_;
  }

private:
  std::mutex mutex_;
  std::vector<int> ports_;
  ThreadMessageTarget target_;
};

// A file of three parts (10000 + 10000 + 5000 bytes), a one-part file and a
// few odd entries, served by a part server; one seed lists them all.
class SeedServerTest : public ::testing::Test {
protected:
  static constexpr std::int64_t kSize = 25000;

  SeedServerTest() {
    // Content is split into parts of 10000, 10000 and 5000 bytes.
    content = Bytes(kSize, 7);
    std::vector<std::string> parts = {parts_.Put("1.jpg", content.substr(0, 10000)),
                                      parts_.Put("2.jpg", content.substr(10000, 10000)),
                                      parts_.Put("3.jpg", content.substr(20000))};
    std::vector<std::string> whole;
    // Entry 7 uses the same three parts through addresses that ignore Range, so the server must
    // cut those bytes out itself.
    for (const std::string& p : parts) whole.push_back(parts_.IgnoringRanges(p));
    single = Bytes(3000, 9);
    std::string singlePart = parts_.Put("s.jpg", single);
    // Entries are numbered from 1 in requests: 3 has no parts, 4 has a hostile name, 5 has parts
    // that are missing and 6 has an empty first part.
    std::vector<FixtureFile> files = {
        {"movie.avi", kSize, 45000, parts},
        {"Song.MP3", 3000, 45000, {singlePart}},
        {"clip.flv", 0, 0, {}},
        {"a\"b\\c\r\nX-Evil: 1.mp3", 3000, 0, {singlePart}},
        {"gone.bin", 20000, 0, {parts_.url("/missing/1"), parts_.url("/missing/2")}},
        {"empty-first.bin", 10, 0, {parts_.Put("e1", ""), parts_.Put("e2", "0123456789")}},
        {"movie.avi", kSize, 45000, whole},
        {"Song.MP3", 3000, 45000, {parts_.IgnoringRanges(singlePart)}},
    };
    // The space in "My Seeds" makes every request carry an encoded path.
    seedPath = dir.file("My Seeds/Mixed.mirvanel");
    std::filesystem::create_directories(dir.file("My Seeds"));
    test::WriteFile(seedPath, MakeSeed(2, "t", "", files));
    port = test::FreePort();
    server = std::make_unique<TTCPHttpDaemon>(window.target(), port, config);
    server->Start();
    // The window hears the port once it is bound.
    for (int i = 0; i < 500 && window.ports().empty(); ++i) usleep(10000);
  }
  // Stops the server and joins its connections. The stop test has already called Wait, so Wait
  // runs twice there.
  ~SeedServerTest() override { server->Wait(); }

  std::string Get(const std::string& target, const std::string& extra = "", const std::string& method = "GET") {
    return method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" + extra + "\r\n";
  }
  // Builds "/?num=N&seed=" plus the encoded seed path or URL.
  std::string Target(int num, const std::string& seed) { return "/?num=" + std::to_string(num) + "&seed=" + UrlEncode(seed); }
  test::RawReply Ask(const std::string& target, const std::string& extra = "", const std::string& method = "GET") {
    return RawRequest(port, Get(target, extra, method));
  }

  test::TempDir dir;
  test::BlogParts parts_;
  TSimpleConfig config;
  PortWindow window;
  std::string content, single, seedPath;
  int port = 0;
  std::unique_ptr<TTCPHttpDaemon> server;
};

TEST_F(SeedServerTest, AnnouncesItsPortAndAnswersHeadAndWholeGet) {
  EXPECT_EQ(window.ports(), std::vector<int>{port});
  EXPECT_EQ(TTCPHttpDaemon::ServerPort(), port);

  test::RawReply head = Ask(Target(1, seedPath), "", "HEAD");
  EXPECT_EQ(head.statusLine, "HTTP/1.1 200");
  EXPECT_EQ(head.Header("Content-length"), "25000");
  EXPECT_EQ(head.body, "");

  // num 0 is answered with the first entry, movie.avi.
  test::RawReply get = Ask(Target(0, seedPath));
  EXPECT_EQ(get.statusLine, "HTTP/1.1 200");
  EXPECT_EQ(get.HeaderNames(), (std::vector<std::string>{"Date", "Server", "Accept-Ranges", "Content-length",
                                                         "Content-Type", "Cache-control", "Last-Modified",
                                                         "Content-Disposition",
                                                         "Connection"}));
  EXPECT_EQ(get.Header("Server"), "mirvanel file server");
  // The HTTP date form, in Greenwich time whatever the machine's zone.
  const std::regex httpDate(R"(^(Mon|Tue|Wed|Thu|Fri|Sat|Sun), \d\d (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \d{4} \d\d:\d\d:\d\d GMT$)");
  EXPECT_TRUE(std::regex_match(get.Header("Date"), httpDate)) << get.Header("Date");
  EXPECT_TRUE(std::regex_match(get.Header("Last-Modified"), httpDate)) << get.Header("Last-Modified");
  // c_servercachetime is in hours, and the header gives it in seconds.
  EXPECT_EQ(get.Header("Cache-control"), "max-age=" + std::to_string(config.c_servercachetime * 3600));
  // The type follows the entry's extension.
  EXPECT_EQ(get.Header("Content-Type"), "video/x-msvideo");
  EXPECT_EQ(get.Header("Content-Disposition"), "attachment; filename=\"movie.avi\"");
  EXPECT_TRUE(get.body == content) << get.body.size();
}

TEST_F(SeedServerTest, ServesRangesAcrossParts) {
  struct Case {
    const char* range;
    int status;
    std::int64_t start, end;  // inclusive; the whole entry for 200
  } cases[] = {
      {"bytes=100-199", 206, 100, 199},            // within one part
      {"bytes=9990-20009", 206, 9990, 20009},      // across all three parts
      {"bytes=5000-9999", 206, 5000, 9999},        // ends on a part boundary
      {"bytes=10000-10009", 206, 10000, 10009},    // starts on one
      {"bytes=7-7", 206, 7, 7},                    // one byte
      {"bytes=-1-100", 206, 0, 100},               // start below 0
      {"bytes=24000-", 206, 24000, 24999},         // open end
      {"bytes=-500", 206, 24500, 24999},           // the last 500 bytes
      {"bytes=20000-99999", 206, 20000, 24999},    // end past the size
      {"bytes=0-99999999999999999999", 206, 0, 24999},       // end past what 64 bits hold
      {"bytes=100-9223372036854775808", 206, 100, 24999},    // one past the largest
      {"bytes=-99999999999999999999", 206, 0, 24999},        // a suffix longer than the file
      {"bytes=0-", 206, 0, 24999},
      {"bytes=500-100", 200, 0, 24999},            // not a range
      {"bytes=abc", 200, 0, 24999},
  };
  // Entry 7 is entry 1 on addresses that ignore ranges: the bytes are the same.
  for (int num : {1, 7}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.range) + (num == 1 ? "" : " (ranges ignored)"));
      test::RawReply r = Ask(Target(num, seedPath), std::string("Range: ") + c.range + "\r\n");
      // Content-length is end − start + 1. For example, 9990-20009 takes 10 bytes of part one, all
      // of part two and 10 bytes of part three, 10020 in all.
      std::int64_t length = c.end - c.start + 1;
      EXPECT_EQ(r.statusLine, "HTTP/1.1 " + std::to_string(c.status));
      EXPECT_EQ(r.Header("Content-length"), std::to_string(length));
      EXPECT_EQ(r.Header("Content-Range"),
                c.status == 206 ? "bytes " + std::to_string(c.start) + "-" + std::to_string(c.end) + "/25000" : "");
      EXPECT_TRUE(r.body == content.substr(c.start, length)) << r.body.size();
    }
  }
  // Song.MP3 is 3000 bytes, so "2990-" returns its last 10 bytes. The upper-case extension still
  // maps to audio/x-mpg.
  for (int num : {2, 8}) {
    test::RawReply tail = Ask(Target(num, seedPath), "Range: bytes=2990-\r\n");
    EXPECT_EQ(tail.Header("Content-Range"), "bytes 2990-2999/3000");
    EXPECT_EQ(tail.body, single.substr(2990));
    EXPECT_EQ(tail.Header("Content-Type"), "audio/x-mpg");
  }
}

TEST_F(SeedServerTest, RefusesWhatItCannotServe) {
  test::WriteFile(dir.file("page.mirvanel"), "<html></html>");
  // The same seed bytes are served over HTTP under a path with capital letters.
  std::string upper = parts_.Page("/Seeds/Upper.mirvanel", test::ReadFile(seedPath));
  struct Case {
    const char* what;
    std::string request;
    std::string status;
  } cases[] = {
      {"missing seed", Get(Target(1, dir.file("nothing.mirvanel"))), "404"},
      {"not a seed", Get(Target(1, dir.file("page.mirvanel"))), "404"},
      {"http seed not found", Get(Target(1, parts_.url("/seeds/nothing"))), "404"},
      {"entry number past the list", Get(Target(9, seedPath)), "404"},
      {"parts missing, ranged", Get(Target(5, seedPath), "Range: bytes=10-20\r\n"), "404"},
      {"first part empty, ranged", Get(Target(6, seedPath), "Range: bytes=1-2\r\n"), "404"},
      {"start past the end", Get(Target(1, seedPath), "Range: bytes=25000-\r\n"), "416"},
      {"POST", Get(Target(1, seedPath), "", "POST"), "504"},
      {"no seed parameter", Get("/?num=1"), "504"},
      // The seed path keeps its case; only the keys are matched without it.
      {"capital letters in an http seed", Get("/?NUM=2&SEED=" + UrlEncode(upper)), "200"},
      {"capital letters in a local path", Get("/?Seed=" + UrlEncode(seedPath)), "200"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::RawReply r = RawRequest(port, c.request);
    EXPECT_EQ(r.statusLine, "HTTP/1.1 " + c.status);
    // Every refusal has an empty body and says so with Content-length 0.
    if (c.status != "200") {
      EXPECT_EQ(r.Header("Content-length"), "0");
      EXPECT_EQ(r.body, "");
    }
  }
  EXPECT_EQ(Ask(Target(9, seedPath)).Header("Content-Range"), "");
  EXPECT_EQ(Ask(Target(1, seedPath), "Range: bytes=30000-\r\n").Header("Content-Range"), "bytes */25000");
}

TEST_F(SeedServerTest, EntryNamesCannotBreakTheHeaders) {
  test::RawReply r = Ask(Target(4, seedPath), "", "HEAD");
  // The quote and backslash are escaped, and the CR LF is dropped, so the name cannot open a new
  // header line.
  EXPECT_EQ(r.Header("Content-Disposition"), "attachment; filename=\"a\\\"b\\\\cX-Evil: 1.mp3\"");
  // No separate X-Evil header appears.
  EXPECT_EQ(r.Header("X-Evil"), "");
  // Entry 3, clip.flv with no parts, gets application/octet-stream.
  EXPECT_EQ(Ask(Target(3, seedPath), "", "HEAD").Header("Content-Type"), "application/octet-stream");
}

TEST_F(SeedServerTest, HostileRequestsAreCutOff) {
  struct Case {
    const char* what;
    std::string request;
  } cases[] = {
      {"header line too long", Get(Target(1, seedPath), "X-Long: " + std::string(20000, 'x') + "\r\n")},
      {"too many header lines", Get(Target(1, seedPath), [] {
         std::string h;
         for (int i = 0; i < 200; ++i) h += "X-" + std::to_string(i) + ": 1\r\n";
         return h;
       }())},
      {"request body too large", Get(Target(1, seedPath), "Content-Length: 100000000\r\n")},
      {"not HTTP", "GET " + Target(1, seedPath) + " FTP/1.0\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An empty raw reply means the connection was closed without any answer.
    EXPECT_EQ(RawRequest(port, c.request).raw, "");
  }
  // A small request body is read and dropped.
  test::RawReply ok = Ask(Target(2, seedPath), "Content-Length: 5\r\n\r\nhello");
  EXPECT_EQ(ok.statusLine, "HTTP/1.1 200");
}

TEST_F(SeedServerTest, OnlyTheLoopbackHostWithOurPortIsAnswered) {
  const std::string p = std::to_string(port);
  const std::string target = Target(2, seedPath);
  struct Case {
    std::string hostLines;
    std::string status;
  } cases[] = {
      {"Host: 127.0.0.1:" + p + "\r\n", "200"},
      {"Host: localhost:" + p + "\r\n", "200"},
      {"host:   LocalHost:" + p + " \r\n", "200"},
      {"Host: rebound.example:" + p + "\r\n", "403"},
      {"Host: 127.0.0.1.rebound.example:" + p + "\r\n", "403"},
      {"Host: 127.0.0.1\r\n", "403"},
      {"Host: 127.0.0.1:1\r\n", "403"},
      {"Host: [::1]:" + p + "\r\n", "403"},
      {"", "403"},
      {"Host: 127.0.0.1:" + p + "\r\nHost: evil.example:" + p + "\r\n", "403"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hostLines);
    test::RawReply r = RawRequest(port, "HEAD " + target + " HTTP/1.1\r\n" + c.hostLines + "\r\n");
    EXPECT_EQ(r.statusLine, "HTTP/1.1 " + c.status);
  }
}

TEST_F(SeedServerTest, APathHoldingANulIsRefused) {
  // The %00 puts a NUL inside the seed path, and the request is refused with 404. The same path
  // without it is answered with 200.
  EXPECT_EQ(Ask("/?num=2&seed=" + UrlEncode(seedPath) + "%00.jpg", "", "HEAD").statusLine, "HTTP/1.1 404");
  EXPECT_EQ(Ask("/?num=2&seed=" + UrlEncode(seedPath), "", "HEAD").statusLine, "HTTP/1.1 200");
}

TEST_F(SeedServerTest, ASeedListingMillionsOfAddressesIsRefused) {
  // The seed declares 4,000,000 addresses for one entry, and 4 zero bytes each are appended, about
  // 16 MB.
  std::string bytes = test::SeedBytes().U32(60487).I32(2).Str("").Str("").I32(1).Scrambled("a.mp3").I64(1).F64(0)
                          .I32(4000000).bytes();
  bytes.append(4000000 * 4, '\0');
  test::WriteFile(dir.file("hostile.mirvanel"), bytes);
  EXPECT_EQ(Ask(Target(1, dir.file("hostile.mirvanel")), "", "HEAD").statusLine, "HTTP/1.1 404");
}

TEST_F(SeedServerTest, IdleConnectionsDoNotKeepARequestOut) {
  std::vector<int> idle;
  // 200 connections stay open. Odd-numbered ones send the first 11 bytes of a request and stop
  // there.
  for (int i = 0; i < 200; ++i) {
    int fd = test::ConnectLoopback(port);
    ASSERT_GE(fd, 0);
    // Half of them begin a request and never finish it.
    if (i % 2) {
      ASSERT_GT(::send(fd, "GET /?seed=", 11, MSG_NOSIGNAL), 0);
    }
    idle.push_back(fd);
  }
  auto start = std::chrono::steady_clock::now();
  test::RawReply r = Ask(Target(2, seedPath), "", "HEAD");
  EXPECT_EQ(r.statusLine, "HTTP/1.1 200");
  // A new request must still be answered within 3 s while the others wait.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  for (int fd : idle) ::close(fd);
}

TEST_F(SeedServerTest, ARequestThatDripsInIsCutOff) {
  int fd = test::ConnectLoopback(port);
  ASSERT_GE(fd, 0);
  auto start = std::chrono::steady_clock::now();
  bool closed = false;
  // One byte every 200 ms renews every single read's time-out.
  while (!closed && std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
    // MSG_NOSIGNAL turns a send on a closed socket into an error return instead of SIGPIPE.
    closed = ::send(fd, "X", 1, MSG_NOSIGNAL) <= 0;
    char c;
    // A non-blocking recv that returns 0 means the server has closed. -1 with no data means the
    // connection is still open.
    if (!closed && ::recv(fd, &c, 1, MSG_DONTWAIT) == 0) closed = true;
    usleep(200000);
  }
  EXPECT_TRUE(closed);
  // The whole head must be cut off within kHeadTimeoutMs plus 3 s slack, even though every byte
  // arrives before a single read would time out.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(TTCPHttpThrd::kHeadTimeoutMs + 3000));
  ::close(fd);
}

TEST_F(SeedServerTest, OtherLocalAddressesGetNoAnswer) {
  test::RawReply r = RawRequest(port, Get(Target(1, seedPath)), "127.0.0.2");
  EXPECT_EQ(r.raw, "");
  EXPECT_EQ(Ask(Target(2, seedPath), "", "HEAD").statusLine, "HTTP/1.1 200");
}

TEST_F(SeedServerTest, StoppingJoinsEveryConnectionAtOnce) {
  // Connections waiting on a part that never comes, and on a client that
  // never reads, would otherwise hold the stop for minutes.
  std::string stalled = parts_.Stall();
  // 8 << 20 is 8388608 bytes, and that client never reads, so its connection blocks on sending.
  std::string big = parts_.Put("big", std::string(8 << 20, 'b'));
  std::vector<FixtureFile> files = {{"stall.bin", 100, 0, {stalled}}, {"big.bin", 8 << 20, 0, {big}}};
  test::WriteFile(dir.file("stall.mirvanel"), MakeSeed(2, "", "", files));
  std::vector<int> clients;
  for (int num : {1, 1, 2}) {
    int fd = test::ConnectLoopback(port);
    ASSERT_GE(fd, 0);
    std::string request = Get(Target(num, dir.file("stall.mirvanel")));
    ASSERT_GT(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), 0);
    clients.push_back(fd);
  }
  // Two connections wait on the stalled part and one on the unread big entry. The stop begins only
  // once both stalled ones are held.
  for (int i = 0; i < 500 && parts_.StalledNow() < 2; ++i) usleep(10000);
  ASSERT_EQ(parts_.StalledNow(), 2);
  server->Wait();
  EXPECT_TRUE(server->Finished());
  // ServerPort goes back to 0 once the server has stopped.
  EXPECT_EQ(TTCPHttpDaemon::ServerPort(), 0);
  for (int fd : clients) ::close(fd);
}

TEST(SeedServerPort, ATakenDefaultPortMeansNoServer) {
  test::BlogParts other;  // something else already listens there
  TSimpleConfig config;
  PortWindow window;
  // The last argument is the port the server takes by default when given port 0. Because it is
  // already in use, the server ends and announces 0.
  TTCPHttpDaemon server(window.target(), 0, config, other.port());
  server.Start();
  for (int i = 0; i < 500 && !server.Finished(); ++i) usleep(10000);
  EXPECT_TRUE(server.Finished());
  EXPECT_EQ(window.ports(), std::vector<int>{0});
}

TEST(SeedServerPort, ANegativePortMeansNoServerAndNoMessage) {
  TSimpleConfig config;
  PortWindow window;
  // Port -1 starts no server and announces nothing, whatever default port is passed.
  TTCPHttpDaemon server(window.target(), -1, config, test::FreePort());
  server.Start();
  server.Wait();
  EXPECT_TRUE(window.ports().empty());
}

}  // namespace
}  // namespace mirvanel
