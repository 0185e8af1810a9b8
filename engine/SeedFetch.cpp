#include "engine/SeedFetch.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "engine/SeedFormat.h"

namespace mirvanel {

namespace {

// A plain http GET of our own until the shared HTTP client is in; seeds are
// small and public, so nothing more is needed here.
constexpr int kTimeoutMs = 30000;

class Socket {
public:
  ~Socket() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Connect(const std::string& host, const std::string& port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &list) != 0) return false;
    for (addrinfo* a = list; a; a = a->ai_next) {
      fd_ = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
      if (fd_ < 0) continue;
      if (::connect(fd_, a->ai_addr, a->ai_addrlen) == 0 || (errno == EINPROGRESS && Wait(POLLOUT) && SoError() == 0))
        break;
      ::close(fd_);
      fd_ = -1;
    }
    ::freeaddrinfo(list);
    return fd_ >= 0;
  }
  bool SendAll(std::string_view data) {
    while (!data.empty()) {
      ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
      if (n < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN && Wait(POLLOUT)) continue;
        return false;
      }
      data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }
  // Appends up to limit bytes until the peer closes; false on error or overflow.
  bool ReadAll(std::string& out, std::size_t limit) {
    char buf[65536];
    for (;;) {
      ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n == 0) return true;
      if (n < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN && Wait(POLLIN)) continue;
        return false;
      }
      if (out.size() + static_cast<std::size_t>(n) > limit) return false;
      out.append(buf, static_cast<std::size_t>(n));
    }
  }

private:
  bool Wait(short events) {
    pollfd p{fd_, events, 0};
    int r;
    do r = ::poll(&p, 1, kTimeoutMs);
    while (r < 0 && errno == EINTR);
    return r > 0;
  }
  int SoError() {
    int e = 0;
    socklen_t len = sizeof e;
    ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &e, &len);
    return e;
  }
  int fd_ = -1;
};

}  // namespace

SeedFetchResult FetchSeed(const std::string& url) {
  SeedFetchResult result;
  std::string_view rest(url);
  // https and other schemes wait for the shared client.
  std::string scheme;
  for (char c : rest.substr(0, 7)) scheme += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  if (scheme != "http://") return result;
  rest.remove_prefix(7);
  std::size_t slash = rest.find('/');
  std::string_view hostPort = rest.substr(0, slash);
  std::string path = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
  std::string host(hostPort), port = "80";
  if (std::size_t colon = hostPort.rfind(':'); colon != std::string_view::npos && hostPort.find(']') == std::string_view::npos) {
    host = std::string(hostPort.substr(0, colon));
    port = std::string(hostPort.substr(colon + 1));
  }
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  Socket s;
  if (!s.Connect(host, port)) return result;
  std::string request = "GET " + path + " HTTP/1.0\r\nHost: " + std::string(hostPort) + "\r\nConnection: close\r\n\r\n";
  if (!s.SendAll(request)) return result;
  std::string reply;
  constexpr std::size_t kHeaderRoom = 64 * 1024;
  bool whole = s.ReadAll(reply, static_cast<std::size_t>(kSeedMaxBytes) + kHeaderRoom);
  std::size_t end = reply.find("\r\n\r\n");
  if (end == std::string::npos || reply.compare(0, 5, "HTTP/") != 0) return result;
  std::size_t blank = reply.find(' ');
  if (blank == std::string::npos || blank > end) return result;
  result.status = std::atoi(reply.c_str() + blank + 1);
  if (whole && reply.size() - (end + 4) <= static_cast<std::size_t>(kSeedMaxBytes)) result.body = reply.substr(end + 4);
  return result;
}

}  // namespace mirvanel
