// Streams a ranged GET across several parts through the seed server and
// reports the time to the first byte and the sustained rate against the
// server's cap of 2 MiB per second per connection.
//   bench_seedserver [parts] [part MiB]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/SeedFormat.h"
#include "engine/TSimpleConfig.h"
#include "engine/TTCPHttpDaemon.h"
#include "engine/TTCPHttpThrd.h"
#include "tests/seeds/BlogParts.h"
#include "tests/support/TestSupport.h"

using namespace mirvanel;
using Clock = std::chrono::steady_clock;

namespace {

// Binding loopback with port 0 lets the kernel choose a free port. Its number is read back with
// getsockname, and the socket is closed before returning.
int FreePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  return ntohs(a.sin_port);
}

}  // namespace

int main(int argc, char** argv) {
  int partCount = argc > 1 ? std::atoi(argv[1]) : 4;
  // The size is given in MiB, so the default of 2 is 2097152 bytes.
  std::int64_t partSize = (argc > 2 ? std::atoll(argv[2]) : 2) * 1048576;
  test::TempDir dir;
  test::BlogParts parts;
  // The total size is partCount × partSize, which is 8388608 bytes with the defaults.
  SeedEntry entry{"bench.mp3", partCount * partSize, partCount, 0, {}};
  for (int i = 0; i < partCount; ++i)
    entry.parts.push_back(parts.Put("part" + std::to_string(i), std::string(static_cast<std::size_t>(partSize), 'x')));
  SeedImage image("bench", "", 1);
  image.AddFile(entry);
  std::string seed = dir.file("bench.mirvanel");
  test::WriteFile(seed, image.Bytes());

  TSimpleConfig config;
  int port = FreePort();
  TTCPHttpDaemon server(nullptr, port, config);
  server.Start();
  while (TTCPHttpDaemon::ServerPort() != port) usleep(1000);

  // From the middle of the first part to the middle of the last.
  std::int64_t start = partSize / 2, end = entry.size - partSize / 2 - 1;
  // With the defaults the range is 1048576 to 7340031, which is 6291456 bytes touching all four
  // parts.
  std::string request = "GET /?num=1&seed=" + seed + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                        "\r\nRange: bytes=" + std::to_string(start) + "-" + std::to_string(end) + "\r\n\r\n";
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return 1;
  Clock::time_point sent = Clock::now();
  ::send(fd, request.data(), request.size(), 0);
  std::string head;
  char buf[65536];
  Clock::time_point firstByte{}, bodyStart{};
  std::int64_t body = 0;
  // Reads until the server closes or an error occurs. Until the blank line arrives, data gathers
  // in head. Then the body bytes already in head are counted, and after that every read counts
  // whole.
  for (;;) {
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    // Time to first byte is measured from the send to the first recv that returns data.
    if (firstByte == Clock::time_point{}) firstByte = Clock::now();
    if (bodyStart == Clock::time_point{}) {
      head.append(buf, static_cast<std::size_t>(n));
      std::size_t e = head.find("\r\n\r\n");
      if (e == std::string::npos) continue;
      bodyStart = Clock::now();
      body += static_cast<std::int64_t>(head.size() - e - 4);
    } else {
      body += n;
    }
  }
  Clock::time_point done = Clock::now();
  ::close(fd);
  server.Wait();

  double ttfbMs = std::chrono::duration<double, std::milli>(firstByte - sent).count();
  double seconds = std::chrono::duration<double>(done - bodyStart).count();
  // The rate is measured from the end of the header, so the time to the first byte does not lower
  // it.
  double rate = body / seconds;
  // A fraction of kBytesPerSecond. For example, 6291456 bytes at the full cap would take about 3 s
  // and give 1.0.
  double fraction = rate / static_cast<double>(TTCPHttpThrd::kBytesPerSecond);
  std::printf("ranged GET over %d parts of %lld bytes: %lld of %lld bytes\n", partCount,
              static_cast<long long>(partSize), static_cast<long long>(body), static_cast<long long>(end - start + 1));
  std::printf("time to first byte: %.1f ms (goal <= 50 ms)\n", ttfbMs);
  std::printf("sustained rate: %.0f bytes/s = %.3f of the 2 MiB/s cap (goal >= 0.95)\n", rate, fraction);
  // Exits with 0 only when the body holds every byte of the requested range.
  return body == end - start + 1 ? 0 : 1;
}
