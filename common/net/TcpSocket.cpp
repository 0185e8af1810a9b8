/*
 * Wraps a non-blocking TCP socket, with TLS through OpenSSL when asked, for outgoing connections
 * (direct or through an HTTP CONNECT proxy) and for listening. Every wait goes through WaitFor,
 * which polls the socket together with an eventfd that Abort writes, so another thread can end a
 * blocked call at once. Received bytes collect in in_ and are consumed from inPos_; the line,
 * buffer, packet and chunked readers all drain it before reading more. Each failure goes through
 * Fail, which sets lastError_ and errorText_, and most calls clear lastError_ on entry so the
 * caller can test it afterwards.
 */
#include "common/net/TcpSocket.h"

#include <arpa/inet.h>
#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include "common/Base64.h"
#include "common/net/Resolver.h"
#include "common/net/SigpipeGuard.h"

namespace mirvanel::net {

namespace {

// Requested kernel buffer size and the size of FillBuffer's stack buffer, so one read takes at
// most 64 KiB.
constexpr int kSocketBuffer = 65536;
// RecvChunks hands a body to its sink in pieces of at most this many bytes.
constexpr int64_t kStreamChunk = 65536;

// Drains this thread's OpenSSL error queue into one text joined with "; ", which is empty when the
// queue was empty.
std::string SslErrorText() {
  std::string text;
  while (unsigned long e = ERR_get_error()) {
    char buf[256];
    ERR_error_string_n(e, buf, sizeof buf);
    if (!text.empty()) text += "; ";
    text += buf;
  }
  return text;
}

bool IsIpLiteral(const std::string& host) {
  in6_addr a6;
  in_addr a4;
  return inet_pton(AF_INET, host.c_str(), &a4) == 1 || inet_pton(AF_INET6, host.c_str(), &a6) == 1;
}

// Turns "[::1]" into "::1" so the resolver and the TLS address check see a bare address; a single
// bracket is kept.
std::string StripBrackets(const std::string& host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') return host.substr(1, host.size() - 2);
  return host;
}

}  // namespace

const char* NetErrorText(NetError e) {
  switch (e) {
    case NetError::None: return "no error";
    case NetError::Timeout: return "timed out";
    case NetError::Reset: return "connection closed by peer";
    case NetError::Aborted: return "aborted";
    case NetError::Resolve: return "host not found";
    case NetError::Connect: return "connection refused or unreachable";
    case NetError::Tls: return "TLS failure";
    case NetError::LineTooLong: return "line too long";
    case NetError::Proxy: return "proxy refused the tunnel";
    case NetError::Other: return "socket error";
  }
  return "socket error";
}

// If eventfd fails, wakeFd_ is -1, poll ignores it, and Abort only sets the flag, which is seen
// when the current wait ends.
TcpSocket::TcpSocket() { wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK); }

TcpSocket::~TcpSocket() {
  Close();
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

// Returns false every time, so callers can write return Fail(...). An empty text falls back to the
// fixed wording for e.
bool TcpSocket::Fail(NetError e, std::string text) {
  lastError_ = e;
  errorText_ = text.empty() ? NetErrorText(e) : std::move(text);
  return false;
}

void TcpSocket::Abort() {
  // The flag is stored before the eventfd write, so a poll woken by that write already finds
  // aborted_ set.
  aborted_.store(true);
  uint64_t one = 1;
  if (wakeFd_ >= 0) {
    ssize_t n = ::write(wakeFd_, &one, sizeof one);
    (void)n;
  }
}

void TcpSocket::ResetAbort() {
  uint64_t v;
  if (wakeFd_ >= 0) {
    // One read sets the eventfd counter back to zero, however many Aborts came. Without it, every
    // later poll would wake at once. The descriptor is non-blocking, so a zero counter does not
    // block.
    ssize_t n = ::read(wakeFd_, &v, sizeof v);
    (void)n;
  }
  aborted_.store(false);
}

// Keeps wakeFd_ and the abort flag. It drops buffered input and the pending line-feed skip, so a
// reused socket starts with an empty buffer.
void TcpSocket::Close() {
  if (ssl_) {
    // A quiet shutdown: the peer may already be gone, and we never wait for its answer.
    SSL_set_quiet_shutdown(ssl_, 1);
    SSL_free(ssl_);
    ssl_ = nullptr;
  }
  if (ctx_) {
    SSL_CTX_free(ctx_);
    ctx_ = nullptr;
  }
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  in_.clear();
  inPos_ = 0;
  skipLf_ = false;
}

// True when poll reports any event on fd_, error and hang-up included; the next I/O call reports
// those. False after Fail with Aborted, Timeout or the poll error.
bool TcpSocket::WaitFor(Wait what, int timeoutMs) {
  if (aborted_.load()) return Fail(NetError::Aborted);
  if (fd_ < 0) return Fail(NetError::Other, "not connected");
  pollfd p[2];
  p[0].fd = fd_;
  p[0].events = what == Wait::Read ? POLLIN : POLLOUT;
  p[1].fd = wakeFd_;
  p[1].events = POLLIN;
  for (;;) {
    p[0].revents = p[1].revents = 0;
    // A negative timeoutMs waits without limit, and each EINTR starts the full time-out again.
    int r = ::poll(p, 2, timeoutMs < 0 ? -1 : timeoutMs);
    if (r < 0) {
      if (errno == EINTR) continue;
      return Fail(NetError::Other, std::strerror(errno));
    }
    if (aborted_.load() || (p[1].revents & POLLIN)) return Fail(NetError::Aborted);
    if (r == 0) return Fail(NetError::Timeout);
    return true;  // readable, writable, or an error that the next call reports
  }
}

// Tries the resolved addresses in order until one connects. The error of the last failure is the
// one reported, except that an abort stops the loop at once.
bool TcpSocket::ConnectDirect(const std::string& hostIn, const std::string& port, int timeoutMs,
                              const std::string& localIp) {
  Close();
  lastError_ = NetError::None;
  if (aborted_.load()) return Fail(NetError::Aborted);
  std::string host = StripBrackets(hostIn);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // The time-out covers the lookup and the connect together.
  const auto start = std::chrono::steady_clock::now();
  NetError why = NetError::None;
  std::string whyText;
  addrinfo* res = Resolver::Lookup(host, port, hints, timeoutMs, wakeFd_, aborted_, why, whyText);
  if (!res) return Fail(why, whyText);
  // Whatever the lookup left, at least 1 ms, and each address gets all of it. With 5000 ms and a
  // 4800 ms lookup, 200 ms remain; a lookup of 5000 ms or more still leaves 1 rather than 0.
  if (timeoutMs >= 0) {
    auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    timeoutMs = std::max(1, timeoutMs - static_cast<int>(spent.count()));
  }
  NetError last = NetError::Connect;
  std::string lastText;
  for (addrinfo* ai = res; ai; ai = ai->ai_next) {
    // Non-blocking from the start, so WaitFor can bound the connect.
    fd_ = ::socket(ai->ai_family, ai->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, ai->ai_protocol);
    if (fd_ < 0) continue;
    int size = kSocketBuffer;
    setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    setsockopt(fd_, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // A source address is bound only for IPv4 targets. A localIp that does not parse, or a bind
    // that fails, is ignored and the kernel picks the source.
    if (!localIp.empty() && localIp != "0.0.0.0" && ai->ai_family == AF_INET) {
      sockaddr_in local{};
      local.sin_family = AF_INET;
      if (inet_pton(AF_INET, localIp.c_str(), &local.sin_addr) == 1)
        ::bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof local);
    }
    // EINPROGRESS is the usual non-blocking answer. Writability then marks the connect as
    // finished, and SO_ERROR tells success from refusal.
    int rc = ::connect(fd_, ai->ai_addr, ai->ai_addrlen);
    if (rc == 0 || errno == EINPROGRESS) {
      if (rc == 0 || WaitFor(Wait::Write, timeoutMs)) {
        int err = 0;
        socklen_t len = sizeof err;
        getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len);
        if (err == 0) {
          freeaddrinfo(res);
          lastError_ = NetError::None;
          return true;
        }
        lastText = std::strerror(err);
        last = NetError::Connect;
      } else {
        // A failed wait keeps its own error (Timeout, Aborted or a poll error) for the final
        // report.
        last = lastError_;
        lastText = errorText_;
        if (last == NetError::Aborted) {
          ::close(fd_);
          fd_ = -1;
          break;
        }
      }
    } else {
      lastText = std::strerror(errno);
    }
    ::close(fd_);
    fd_ = -1;
  }
  freeaddrinfo(res);
  return Fail(last, lastText);
}

// Sends CONNECT over the plain connection to the proxy. TLS to the target, if wanted, must come
// afterwards through StartTls on the same socket.
bool TcpSocket::TunnelThrough(const std::string& host, const std::string& port, int timeoutMs) {
  std::string target = host;
  // IPv6 targets get brackets, so 2001:db8::1 becomes [2001:db8::1] and the port's colon cannot be
  // mistaken for part of the address.
  if (target.find(':') != std::string::npos && target.front() != '[') target = "[" + target + "]";
  std::string head = "CONNECT " + target + ":" + port + " HTTP/1.0\r\nHost: " + target + ":" + port + "\r\n";
  if (!TunnelUser.empty())
    head += "Proxy-Authorization: Basic " + Base64Encode(TunnelUser + ":" + TunnelPass) + "\r\n";
  head += "\r\n";
  if (!SendString(head, timeoutMs)) return false;
  std::string status = RecvLine(timeoutMs);
  if (lastError_ != NetError::None) return false;
  // "HTTP/1.x 200 ..." opens the tunnel; anything else refuses it.
  size_t sp = status.find(' ');
  // Any 2xx passes: "HTTP/1.1 200 Connection established" opens the tunnel, "HTTP/1.0 407 ..."
  // does not.
  bool ok = status.rfind("HTTP/", 0) == 0 && sp != std::string::npos && status.compare(sp + 1, 1, "2") == 0;
  // Reads the proxy's header lines up to the blank line, so a tunnel that opens leaves only the
  // target's bytes in the buffer.
  for (;;) {
    std::string line = RecvLine(timeoutMs);
    if (lastError_ != NetError::None) return false;
    if (line.empty()) break;
  }
  if (!ok) {
    Close();
    return Fail(NetError::Proxy, "proxy answered: " + status);
  }
  return true;
}

bool TcpSocket::Connect(const std::string& host, const std::string& port, int timeoutMs,
                        const std::string& localIp) {
  // Behind a proxy the time-out applies separately to reaching the proxy and to each step of the
  // CONNECT exchange, so the whole can take longer than timeoutMs.
  if (!TunnelHost.empty()) {
    if (!ConnectDirect(TunnelHost, TunnelPort, timeoutMs, localIp)) return false;
    return TunnelThrough(host, port, timeoutMs);
  }
  return ConnectDirect(host, port, timeoutMs, localIp);
}

// Repeats the accept or connect step, waiting in whichever direction OpenSSL asks for, until it
// succeeds or fails. Each wait gets the full timeoutMs.
bool TcpSocket::Handshake(bool server, int timeoutMs) {
  for (;;) {
    ERR_clear_error();
    int rc;
    {
      SigpipeGuard noSigpipe;
      rc = server ? SSL_accept(ssl_) : SSL_connect(ssl_);
    }
    if (rc == 1) return true;
    int err = SSL_get_error(ssl_, rc);
    if (err == SSL_ERROR_WANT_READ) {
      if (!WaitFor(Wait::Read, timeoutMs)) return false;
    } else if (err == SSL_ERROR_WANT_WRITE) {
      if (!WaitFor(Wait::Write, timeoutMs)) return false;
    } else {
      std::string text = SslErrorText();
      long verify = SSL_get_verify_result(ssl_);
      // A failed certificate check replaces the error-queue text with the verification reason.
      if (verify != X509_V_OK) text = std::string("certificate refused: ") + X509_verify_cert_error_string(verify);
      // Close also closes fd_, so after a TLS failure the socket must be connected again.
      Close();
      return Fail(NetError::Tls, text.empty() ? "TLS handshake failed" : text);
    }
  }
}

// The handshake fails unless the server's chain checks out against the default trust paths and its
// certificate matches the name or address given.
bool TcpSocket::StartTls(const std::string& hostIn, int timeoutMs) {
  if (fd_ < 0) return Fail(NetError::Other, "not connected");
  std::string host = StripBrackets(hostIn);
  // A context per connection: the trust store (and SSL_CERT_FILE) is read when
  // the connection is made, not once per process.
  ctx_ = SSL_CTX_new(TLS_client_method());
  if (!ctx_) return Fail(NetError::Tls, SslErrorText());
  // TLS 1.0 and 1.1 are refused.
  SSL_CTX_set_min_proto_version(ctx_, TLS1_2_VERSION);
#ifdef SSL_OP_IGNORE_UNEXPECTED_EOF
  // Many servers close without the TLS closing message. That close must read
  // as a close (it ends a body of unknown length); bodies of known length still
  // fail when it cuts them short.
  SSL_CTX_set_options(ctx_, SSL_OP_IGNORE_UNEXPECTED_EOF);
#endif
  SSL_CTX_set_default_verify_paths(ctx_);
  SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, nullptr);
  ssl_ = SSL_new(ctx_);
  if (!ssl_) return Fail(NetError::Tls, SslErrorText());
  SSL_set_fd(ssl_, fd_);
  // SendBuffer counts the bytes each write took and continues from there, which partial writes and
  // moving buffers allow.
  SSL_set_mode(ssl_, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER | SSL_MODE_ENABLE_PARTIAL_WRITE);
  // An address is matched against the certificate's IP entries and sent without SNI, which carries
  // names only. A name gets both SNI and a host-name check.
  if (IsIpLiteral(host)) {
    X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl_), host.c_str());
  } else {
    SSL_set_tlsext_host_name(ssl_, host.c_str());
    SSL_set1_host(ssl_, host.c_str());
  }
  return Handshake(false, timeoutMs);
}

// Server side of an accepted connection: it loads the PEM chain and key, then handshakes. No
// client certificate is requested.
bool TcpSocket::AcceptTls(const std::string& certFile, const std::string& keyFile, int timeoutMs) {
  if (fd_ < 0) return Fail(NetError::Other, "not connected");
  ctx_ = SSL_CTX_new(TLS_server_method());
  if (!ctx_) return Fail(NetError::Tls, SslErrorText());
  if (SSL_CTX_use_certificate_chain_file(ctx_, certFile.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(ctx_, keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
    return Fail(NetError::Tls, SslErrorText());
  ssl_ = SSL_new(ctx_);
  if (!ssl_) return Fail(NetError::Tls, SslErrorText());
  SSL_set_fd(ssl_, fd_);
  SSL_set_mode(ssl_, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER | SSL_MODE_ENABLE_PARTIAL_WRITE);
  return Handshake(true, timeoutMs);
}

// IPv4 only. An empty ip means every interface, and an empty port or "0" lets the kernel choose,
// which LocalPort then reads.
bool TcpSocket::Listen(const std::string& ip, const std::string& port, int backlog) {
  Close();
  lastError_ = NetError::None;
  char* end = nullptr;
  long number = std::strtol(port.empty() ? "0" : port.c_str(), &end, 10);
  // The full-string check rejects input such as "80x", and the range check rejects anything
  // outside 0..65535.
  if (*end != '\0' || number < 0 || number > 65535) return Fail(NetError::Other, "bad port " + port);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(number));
  if (inet_pton(AF_INET, ip.empty() ? "0.0.0.0" : ip.c_str(), &addr.sin_addr) != 1)
    return Fail(NetError::Other, "bad listen address " + ip);
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd_ < 0) return Fail(NetError::Other, std::strerror(errno));
  int one = 1;
  // SO_REUSEADDR lets the port be bound again while old connections sit in TIME_WAIT.
  setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd_, backlog) != 0) {
    std::string text = std::strerror(errno);
    Close();
    return Fail(NetError::Other, text);
  }
  return true;
}

// Waits on the listening fd_, then puts the new connection into into, closing whatever into held.
// The abort state of into is left as it was.
bool TcpSocket::Accept(TcpSocket& into, int timeoutMs) {
  if (!WaitFor(Wait::Read, timeoutMs)) return false;
  int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd < 0) {
    // A listener that polled readable but has nothing to accept counts as a time-out.
    if (errno == EAGAIN || errno == EWOULDBLOCK) return Fail(NetError::Timeout);
    return Fail(NetError::Other, std::strerror(errno));
  }
  into.Close();
  into.fd_ = fd;
  into.lastError_ = NetError::None;
  int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return true;
}

// 0 when not connected or when the family is neither IPv4 nor IPv6.
int TcpSocket::LocalPort() const {
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  if (fd_ < 0 || getsockname(fd_, reinterpret_cast<sockaddr*>(&ss), &len) != 0) return 0;
  if (ss.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
  if (ss.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port);
  return 0;
}

std::string TcpSocket::PeerAddress() const {
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  if (fd_ < 0 || getpeername(fd_, reinterpret_cast<sockaddr*>(&ss), &len) != 0) return {};
  char buf[INET6_ADDRSTRLEN] = {};
  if (ss.ss_family == AF_INET) inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(&ss)->sin_addr, buf, sizeof buf);
  else if (ss.ss_family == AF_INET6) inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6*>(&ss)->sin6_addr, buf, sizeof buf);
  return buf;
}

// With on and 0 seconds, close resets the connection; with off, close returns at once.
void TcpSocket::SetLinger(bool on, int seconds) {
  if (fd_ < 0) return;
  linger l{};
  l.l_onoff = on ? 1 : 0;
  l.l_linger = seconds;
  setsockopt(fd_, SOL_SOCKET, SO_LINGER, &l, sizeof l);
}

// Loops until all length bytes are sent, at most 1 MiB per call. With TLS, partial writes can
// leave written below want.
bool TcpSocket::SendBuffer(const char* data, int64_t length, int timeoutMs) {
  lastError_ = NetError::None;
  int64_t done = 0;
  while (done < length) {
    if (aborted_.load()) return Fail(NetError::Aborted);
    if (fd_ < 0) return Fail(NetError::Other, "not connected");
    size_t want = static_cast<size_t>(std::min<int64_t>(length - done, 1 << 20));
    if (ssl_) {
      ERR_clear_error();
      size_t written = 0;
      int rc;
      {
        SigpipeGuard noSigpipe;
        rc = SSL_write_ex(ssl_, data + done, want, &written);
      }
      if (rc == 1) {
        done += static_cast<int64_t>(written);
        continue;
      }
      int err = SSL_get_error(ssl_, rc);
      if (err == SSL_ERROR_WANT_WRITE) {
        if (!WaitFor(Wait::Write, timeoutMs)) return false;
      } else if (err == SSL_ERROR_WANT_READ) {
        if (!WaitFor(Wait::Read, timeoutMs)) return false;
      } else {
        // ZERO_RETURN or SYSCALL means the peer closed or the connection broke, so it is reported
        // as Reset.
        return Fail(err == SSL_ERROR_ZERO_RETURN || err == SSL_ERROR_SYSCALL ? NetError::Reset : NetError::Tls,
                    SslErrorText());
      }
      continue;
    }
    // MSG_NOSIGNAL turns a closed peer into EPIPE instead of SIGPIPE, so the plain path needs no
    // SigpipeGuard.
    ssize_t n = ::send(fd_, data + done, want, MSG_NOSIGNAL);
    if (n > 0) {
      done += n;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!WaitFor(Wait::Write, timeoutMs)) return false;
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return Fail(errno == EPIPE || errno == ECONNRESET ? NetError::Reset : NetError::Other, std::strerror(errno));
    }
  }
  return true;
}

// Returns a count of at least 1, or -1 with lastError_ set. An orderly close by the peer counts as
// Reset.
int64_t TcpSocket::RawRead(char* buf, int64_t max, int timeoutMs) {
  for (;;) {
    if (aborted_.load()) return Fail(NetError::Aborted), -1;
    if (fd_ < 0) return Fail(NetError::Other, "not connected"), -1;
    if (ssl_) {
      ERR_clear_error();
      size_t got = 0;
      int rc;
      {
        SigpipeGuard noSigpipe;  // a read may write (alerts, key updates)
        rc = SSL_read_ex(ssl_, buf, static_cast<size_t>(max), &got);
      }
      if (rc == 1) return static_cast<int64_t>(got);
      int err = SSL_get_error(ssl_, rc);
      if (err == SSL_ERROR_WANT_READ) {
        if (!WaitFor(Wait::Read, timeoutMs)) return -1;
      } else if (err == SSL_ERROR_WANT_WRITE) {
        if (!WaitFor(Wait::Write, timeoutMs)) return -1;
      } else if (err == SSL_ERROR_ZERO_RETURN || err == SSL_ERROR_SYSCALL) {
        return Fail(NetError::Reset), -1;
      } else {
        return Fail(NetError::Tls, SslErrorText()), -1;
      }
      continue;
    }
    ssize_t n = ::recv(fd_, buf, static_cast<size_t>(max), 0);
    if (n > 0) return n;
    if (n == 0) return Fail(NetError::Reset), -1;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (!WaitFor(Wait::Read, timeoutMs)) return -1;
    } else if (errno != EINTR) {
      return Fail(errno == ECONNRESET ? NetError::Reset : NetError::Other, std::strerror(errno)), -1;
    }
  }
}

// Appends one read to in_. A fully consumed in_ is emptied first so it does not grow; a partly
// consumed one is kept and extended.
bool TcpSocket::FillBuffer(int timeoutMs) {
  if (inPos_ >= in_.size()) {
    in_.clear();
    inPos_ = 0;
  }
  char buf[kSocketBuffer];
  int64_t n = RawRead(buf, sizeof buf, timeoutMs);
  if (n <= 0) return false;
  in_.append(buf, static_cast<size_t>(n));
  // A CR that ended the last line before its LF arrived is settled once new bytes are here.
  TakeSkippedLf();
  return true;
}

// Drops one LF at inPos_ when the previous line ended with a CR at the very end of the buffer. Any
// other byte just clears the flag.
void TcpSocket::TakeSkippedLf() {
  if (skipLf_ && inPos_ < in_.size()) {
    if (in_[inPos_] == '\n') ++inPos_;
    skipLf_ = false;
  }
}

// LF, CR LF or a lone CR ends a line, and the result never includes them. An empty result means
// either a blank line or a failure, so callers test lastError_.
std::string TcpSocket::RecvLine(int timeoutMs, size_t maxLength) {
  lastError_ = NetError::None;
  std::string line;
  for (;;) {
    TakeSkippedLf();
    while (inPos_ < in_.size()) {
      char c = in_[inPos_++];
      if (c == '\n') return line;
      if (c == '\r') {
        if (inPos_ < in_.size()) {
          if (in_[inPos_] == '\n') ++inPos_;
        } else {
          // The CR was the last byte read, and skipLf_ lets a later read drop the LF that belongs
          // to this ending.
          skipLf_ = true;
        }
        return line;
      }
      // More than maxLength bytes fails with LineTooLong; the bytes read so far stay consumed.
      if (line.size() >= maxLength) {
        Fail(NetError::LineTooLong);
        return {};
      }
      line.push_back(c);
    }
    if (!FillBuffer(timeoutMs)) return {};
  }
}

// On failure the bytes already read are returned with lastError_ set, so a result shorter than
// length means an error.
std::string TcpSocket::RecvBuffer(int64_t length, int timeoutMs) {
  lastError_ = NetError::None;
  std::string out;
  if (length <= 0) return out;
  TakeSkippedLf();
  while (static_cast<int64_t>(out.size()) < length) {
    if (inPos_ < in_.size()) {
      size_t take = static_cast<size_t>(std::min<int64_t>(length - static_cast<int64_t>(out.size()),
                                                          static_cast<int64_t>(in_.size() - inPos_)));
      out.append(in_, inPos_, take);
      inPos_ += take;
      continue;
    }
    if (!FillBuffer(timeoutMs)) break;
  }
  return out;
}

// Returns everything buffered, or one fresh read if nothing is buffered, then empties the buffer.
std::string TcpSocket::RecvPacket(int timeoutMs) {
  lastError_ = NetError::None;
  TakeSkippedLf();
  if (inPos_ >= in_.size() && !FillBuffer(timeoutMs)) return {};
  std::string out = in_.substr(inPos_);
  in_.clear();
  inPos_ = 0;
  return out;
}

bool TcpSocket::RecvBufferToStream(std::ostream* stream, int64_t length, int timeoutMs) {
  // A stream that stops taking data (a full disk) fails the read: the body was not stored.
  return RecvChunks(length, timeoutMs, [stream](const std::string& data) {
    // A null stream drops the body, while OnDataReceived still sees every piece.
    if (stream) stream->write(data.data(), static_cast<std::streamsize>(data.size()));
    return !stream || !stream->fail();
  });
}

bool TcpSocket::RecvBufferToString(std::string& out, int64_t length, int timeoutMs) {
  return RecvChunks(length, timeoutMs, [&out](const std::string& data) {
    out += data;
    return true;
  });
}

// Pieces of kStreamChunk go first to OnDataReceived, then to sink; 150000 bytes arrive as 65536,
// 65536 and 18928. A read failure stops after the partial piece has been delivered.
bool TcpSocket::RecvChunks(int64_t length, int timeoutMs, const std::function<bool(const std::string&)>& sink) {
  lastError_ = NetError::None;
  while (length > 0) {
    int64_t chunk = std::min(length, kStreamChunk);
    std::string data = RecvBuffer(chunk, timeoutMs);
    if (!data.empty()) {
      if (OnDataReceived) OnDataReceived(*this, data.data(), static_cast<int64_t>(data.size()));
      if (!sink(data)) return Fail(NetError::Other, "cannot store the received data");
    }
    if (lastError_ != NetError::None) return false;
    // length shrinks by the chunk asked for, not the bytes got, which holds because a short read
    // has already set lastError_ and returned.
    length -= chunk;
    // The pause after a full chunk keeps a long body from starving other threads.
    if (chunk == kStreamChunk) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A timeoutMs of 0 makes this a peek. Buffered bytes and TLS data already decrypted count as
// readable without a poll. A time-out restores the previous lastError_, so only real failures
// show.
bool TcpSocket::CanRead(int timeoutMs) {
  if (inPos_ < in_.size()) return true;
  if (fd_ < 0) return false;
  if (ssl_ && SSL_pending(ssl_) > 0) return true;
  NetError saved = lastError_;
  bool ok = WaitFor(Wait::Read, timeoutMs);
  if (lastError_ == NetError::Timeout) lastError_ = saved;
  return ok;
}

}  // namespace mirvanel::net
