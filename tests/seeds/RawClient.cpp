/*
 * Raw socket helpers for tests. RawRequest sends one request and splits whatever comes back into
 * status line, headers and body. The other helpers open or probe loopback connections and pick a
 * port.
 */
#include "tests/seeds/RawClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace mirvanel::test {

std::string RawReply::Header(const std::string& name) const {
  for (const std::string& h : headers) {
    std::size_t colon = h.find(':');
    // Names match exactly, case included, and the value starts two characters past the colon,
    // after ": ".
    if (colon != std::string::npos && h.substr(0, colon) == name) return h.substr(colon + 2);
  }
  return {};
}

std::vector<std::string> RawReply::HeaderNames() const {
  std::vector<std::string> names;
  // A line without a colon is returned whole as its name.
  for (const std::string& h : headers) names.push_back(h.substr(0, h.find(':')));
  return names;
}

RawReply RawRequest(int port, const std::string& request, const std::string& sourceAddress, int timeoutMs) {
  RawReply r;
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in src{};
  src.sin_family = AF_INET;
  ::inet_pton(AF_INET, sourceAddress.c_str(), &src.sin_addr);
  sockaddr_in dst{};
  dst.sin_family = AF_INET;
  dst.sin_port = htons(static_cast<std::uint16_t>(port));
  dst.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&src), sizeof src) != 0 ||
      ::connect(fd, reinterpret_cast<sockaddr*>(&dst), sizeof dst) != 0) {
    ::close(fd);
    // A failed bind or connect yields an empty reply, not an error.
    return r;
  }
  (void)!::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  char buf[65536];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    // timeoutMs bounds each wait, so reading ends on close, on error, or after a quiet gap of that
    // length.
    if (::poll(&p, 1, timeoutMs) <= 0) break;
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    r.raw.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  std::size_t end = r.raw.find("\r\n\r\n");
  std::string head = r.raw.substr(0, end);
  // With no blank line the whole reply counts as head and the body stays empty. An empty reply
  // leaves an empty status line and no headers.
  if (end != std::string::npos) r.body = r.raw.substr(end + 4);
  std::size_t pos = 0;
  for (bool first = true; pos <= head.size(); first = false) {
    std::size_t nl = head.find("\r\n", pos);
    std::string line = head.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    if (first) r.statusLine = line;
    else r.headers.push_back(line);
    if (nl == std::string::npos) break;
    pos = nl + 2;
  }
  return r;
}

int ConnectLoopback(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
  ::close(fd);
  return -1;
}

bool PortTaken(int port) {
  int fd = ConnectLoopback(port);
  if (fd >= 0) ::close(fd);
  return fd >= 0;
}

int FreePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(fd);
  // The socket is closed before returning, so the port is only known to be free at the moment of
  // the call.
  return ntohs(a.sin_port);
}

}  // namespace mirvanel::test
