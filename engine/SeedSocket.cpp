/*
 * Wraps one non-blocking TCP descriptor so callers get blocking-style sends, line reads and byte
 * reads, each wait bounded by a timeout through poll. Received bytes collect in buffered_ from
 * bufferPos_ onward, so ReadLine, Receive and Skip share one read-ahead and can be mixed on the
 * same stream. The mutex guards fd_ and aborted_ against Abort from another thread. Once aborted,
 * every send, fill and wait fails, and Connect gives up before keeping a new descriptor.
 */
#include "engine/SeedSocket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace mirvanel {

SeedSocket::SeedSocket(int acceptedFd) : fd_(acceptedFd) {}

SeedSocket::~SeedSocket() { Close(); }

// Also drops the read-ahead so a later Connect starts with an empty buffer; aborted_ stays set, so
// an aborted socket stays aborted across Close and Connect.
void SeedSocket::Close() {
  std::lock_guard lock(mutex_);
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  buffered_.clear();
  bufferPos_ = 0;
}

void SeedSocket::Abort() {
  std::lock_guard lock(mutex_);
  aborted_ = true;
  // shutdown wakes every poll and recv on the socket; the owner closes it.
  if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

bool SeedSocket::Aborted() const {
  std::lock_guard lock(mutex_);
  return aborted_;
}

// Tries each address getaddrinfo returns, in order, until one connects; descriptors are opened
// non-blocking so the connect wait can honour timeoutMs through poll.
bool SeedSocket::Connect(const std::string& host, int port, int timeoutMs) {
  Close();
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list) != 0) return false;
  bool connected = false;
  for (addrinfo* a = list; a && !connected; a = a->ai_next) {
    int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) continue;
    {
      // fd_ is published under the lock before connecting, so an Abort during the connect wait
      // shuts down this very descriptor.
      std::lock_guard lock(mutex_);
      if (aborted_) {
        ::close(fd);
        break;
      }
      fd_ = fd;
    }
    if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
      connected = true;
    } else if (errno == EINPROGRESS && Wait(POLLOUT, timeoutMs)) {
      // A non-blocking connect reports its result through SO_ERROR once the socket turns writable.
      int e = 0;
      socklen_t len = sizeof e;
      connected = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &e, &len) == 0 && e == 0;
    }
    // Close resets fd_ to -1 and empties the buffer, so the next address starts clean.
    if (!connected) Close();
  }
  ::freeaddrinfo(list);
  if (connected) {
    // Small request lines go out at once instead of waiting on Nagle's delay.
    int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  return connected;
}

// poll is retried on EINTR; a timeout, an error, or a wake-up caused by Abort's shutdown all give
// false, so callers stop instead of looping.
bool SeedSocket::Wait(short events, int timeoutMs) {
  if (fd_ < 0) return false;
  pollfd p{fd_, events, 0};
  int r;
  do r = ::poll(&p, 1, timeoutMs);
  while (r < 0 && errno == EINTR);
  if (r <= 0 || Aborted()) return false;
  return true;
}

bool SeedSocket::SendAll(std::string_view data) {
  while (!data.empty()) {
    if (fd_ < 0 || Aborted()) return false;
    // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE; partial sends just
    // advance the view, and a full send buffer is waited on for up to 120 s.
    ssize_t n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0) {
      if (errno == EINTR) continue;
      if ((errno == EAGAIN || errno == EWOULDBLOCK) && Wait(POLLOUT, 120000)) continue;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Reads at most 16 KiB per call and returns the count appended, 0 when the peer closed, -1 on
// error, timeout or abort.
long SeedSocket::Fill(int timeoutMs) {
  char buf[16384];
  for (;;) {
    if (fd_ < 0 || Aborted()) return -1;
    ssize_t n = ::recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) {
      // When everything buffered was consumed, the buffer restarts empty, so a stream read only
      // through Receive never grows it.
      if (bufferPos_ == buffered_.size()) {
        buffered_.clear();
        bufferPos_ = 0;
      }
      buffered_.append(buf, static_cast<std::size_t>(n));
      return n;
    }
    if (n == 0) return 0;
    if (errno == EINTR) continue;
    if ((errno == EAGAIN || errno == EWOULDBLOCK) && Wait(POLLIN, timeoutMs)) continue;
    return -1;
  }
}

// A line may reach maxLength + 1 bytes before the CR is stripped: with maxLength 10,
// "abcdefghij\r\n" yields 10 characters and true, while an 11-character line without CR is
// consumed but gives false.
bool SeedSocket::ReadLine(std::string& line, std::size_t maxLength, int timeoutMs) {
  for (;;) {
    std::size_t nl = buffered_.find('\n', bufferPos_);
    if (nl != std::string::npos) {
      std::size_t len = nl - bufferPos_;
      if (len > maxLength + 1) return false;
      line.assign(buffered_, bufferPos_, len);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      bufferPos_ = nl + 1;
      return line.size() <= maxLength;
    }
    // With no newline yet, more than maxLength + 1 pending bytes can no longer form an acceptable
    // line, so it gives up before reading more.
    if (buffered_.size() - bufferPos_ > maxLength + 1) return false;
    if (Fill(timeoutMs) <= 0) return false;
  }
}

long SeedSocket::Receive(char* buffer, std::size_t capacity, int timeoutMs) {
  // Read-ahead is served first and Fill runs only when it is empty, so one call can return fewer
  // bytes than capacity even when more are on the way.
  if (bufferPos_ == buffered_.size()) {
    long n = Fill(timeoutMs);
    if (n <= 0) return n;
  }
  std::size_t n = std::min(capacity, buffered_.size() - bufferPos_);
  buffered_.copy(buffer, n, bufferPos_);
  bufferPos_ += n;
  return static_cast<long>(n);
}

// Drops in chunks of at most 16 KiB; on close, error or timeout it returns false with part of n
// already consumed.
bool SeedSocket::Skip(std::int64_t n, int timeoutMs) {
  char buf[16384];
  while (n > 0) {
    long got = Receive(buf, static_cast<std::size_t>(std::min<std::int64_t>(n, sizeof buf)), timeoutMs);
    if (got <= 0) return false;
    n -= got;
  }
  return true;
}

std::string SeedSocket::PeerAddress() const {
  sockaddr_storage a{};
  socklen_t len = sizeof a;
  // Only IPv4 peers are rendered; an IPv6 peer or a closed socket gives an empty string.
  if (fd_ < 0 || ::getpeername(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0 || a.ss_family != AF_INET) return {};
  char text[INET_ADDRSTRLEN] = {};
  ::inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&a)->sin_addr, text, sizeof text);
  return text;
}

}  // namespace mirvanel
