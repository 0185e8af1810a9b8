/*
 * Performs one HTTP/1.0 GET over a plain or TLS socket and returns the status, the body and
 * whether the body arrived whole. ParseUrl splits the address, Connect opens a socket with a
 * bounded connect and then per-read and per-write timeouts, and Stream adds TLS with certificate
 * and host checks on top. The whole reply is read until the peer closes, then the head is scanned
 * for the status, Content-Length and chunked encoding. NoSigpipe is held for the whole exchange,
 * and any failure before a status is read returns a default-constructed reply.
 */
#include "updater/HttpsGet.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

namespace mirvanel::updater {
namespace {

// Cap on the raw reply, 512 MiB; a longer one makes readAll fail.
constexpr size_t kMaxBody = size_t(512) << 20;

struct Url {
  bool tls = false;
  std::string host, port, path;
};

bool ParseUrl(const std::string& url, Url& u) {
  auto colon = url.find("://");
  if (colon == std::string::npos) return false;
  std::string scheme = url.substr(0, colon);
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (scheme == "https") u.tls = true;
  else if (scheme != "http") return false;
  std::string rest = url.substr(colon + 3);
  auto slash = rest.find_first_of("/?#");
  std::string authority = rest.substr(0, slash);
  u.path = slash == std::string::npos ? "/" : rest.substr(slash);
  if (u.path[0] != '/') u.path = "/" + u.path;
  if (auto hash = u.path.find('#'); hash != std::string::npos) u.path.resize(hash);
  if (authority.find('@') != std::string::npos) return false;
  u.port = u.tls ? "443" : "80";
  if (!authority.empty() && authority[0] == '[') {
    auto close = authority.find(']');
    if (close == std::string::npos) return false;
    u.host = authority.substr(1, close - 1);
    if (close + 1 < authority.size() && authority[close + 1] == ':') u.port = authority.substr(close + 2);
  } else {
    // Without a colon rfind gives npos and the whole authority is the host; "host:" leaves the
    // port empty, which is refused.
    auto c = authority.rfind(':');
    u.host = authority.substr(0, c);
    if (c != std::string::npos) u.port = authority.substr(c + 1);
  }
  return !u.host.empty() && !u.port.empty();
}

int Connect(const Url& u, int timeoutMs) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* list = nullptr;
  if (getaddrinfo(u.host.c_str(), u.port.c_str(), &hints, &list) != 0) return -1;
  int fd = -1;
  for (addrinfo* a = list; a && fd < 0; a = a->ai_next) {
    // Nonblocking so the connect can be bounded by poll; the first address that connects is kept.
    fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
    if (fd < 0) continue;
    int rc = connect(fd, a->ai_addr, a->ai_addrlen);
    if (rc != 0 && errno == EINPROGRESS) {
      pollfd p{fd, POLLOUT, 0};
      int err = 0;
      socklen_t len = sizeof err;
      // SO_ERROR tells whether the finished connect succeeded; a poll timeout or error leaves rc
      // nonzero and the next address is tried.
      if (poll(&p, 1, timeoutMs) == 1 && getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0) rc = 0;
    }
    if (rc != 0) {
      close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(list);
  if (fd < 0) return -1;
  // Back to blocking, with the same timeout applied to each read and write; 2500 ms becomes 2 s
  // and 500000 µs.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  timeval tv{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  return fd;
}

// TLS goes through write(2), which raises SIGPIPE when the peer has
// gone; the host must not die of that, so this thread holds the signal back
// while it writes and discards what came meanwhile.
class NoSigpipe {
public:
  NoSigpipe() {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    // Recording what was pending before keeps the guard from consuming a SIGPIPE that predates it.
    sigpending(&pendingBefore_);
    pthread_sigmask(SIG_BLOCK, &pipe, &old_);
  }
  ~NoSigpipe() {
    if (!sigismember(&pendingBefore_, SIGPIPE)) {
      sigset_t pipe;
      sigemptyset(&pipe);
      sigaddset(&pipe, SIGPIPE);
      timespec zero{0, 0};
      // Drains any SIGPIPE raised while blocked, so restoring the old mask does not deliver it.
      while (sigtimedwait(&pipe, nullptr, &zero) > 0) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }

private:
  sigset_t old_, pendingBefore_;
};

// A byte stream over a plain or TLS socket.
class Stream {
public:
  ~Stream() {
    if (ssl_) SSL_free(ssl_);
    if (ctx_) SSL_CTX_free(ctx_);
    if (fd_ >= 0) close(fd_);
  }

  bool open(const Url& u, int timeoutMs) {
    fd_ = Connect(u, timeoutMs);
    if (fd_ < 0 || !u.tls) return fd_ >= 0;
    ctx_ = SSL_CTX_new(TLS_client_method());
    if (!ctx_) return false;
    // TLS below 1.2 is refused, and the peer certificate must chain to the roots at OpenSSL's
    // default locations.
    SSL_CTX_set_min_proto_version(ctx_, TLS1_2_VERSION);
    SSL_CTX_set_default_verify_paths(ctx_);
    SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, nullptr);
    ssl_ = SSL_new(ctx_);
    if (!ssl_) return false;
    in6_addr ip6;
    in_addr ip4;
    bool isIp = inet_pton(AF_INET, u.host.c_str(), &ip4) == 1 || inet_pton(AF_INET6, u.host.c_str(), &ip6) == 1;
    // An IP address is checked against the certificate's IP entries; a name is sent as SNI and
    // matched against its host names.
    if (isIp) {
      X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl_), u.host.c_str());
    } else {
      SSL_set_tlsext_host_name(ssl_, u.host.c_str());
      SSL_set1_host(ssl_, u.host.c_str());
    }
    SSL_set_fd(ssl_, fd_);
    // Both the handshake and the verification result must pass.
    bool ok = SSL_connect(ssl_) == 1 && SSL_get_verify_result(ssl_) == X509_V_OK;
    ERR_clear_error();
    return ok;
  }

  bool write(const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
      // The plain path passes MSG_NOSIGNAL; SSL_write takes an int length, hence the cast of the
      // remaining size.
      long n = ssl_ ? SSL_write(ssl_, data.data() + done, static_cast<int>(data.size() - done))
                    : ::send(fd_, data.data() + done, data.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }

  // Reads until the peer closes; false on an error or timeout.
  bool readAll(std::string& out) {
    char buf[16384];
    // The loop ends once more than kMaxBody bytes are held, returning false.
    while (out.size() <= kMaxBody) {
      if (ssl_) {
        int n = SSL_read(ssl_, buf, sizeof buf);
        if (n > 0) {
          out.append(buf, static_cast<size_t>(n));
          continue;
        }
        int err = SSL_get_error(ssl_, n);
        ERR_clear_error();
        // A peer that closes without the TLS close message still ends the
        // body; the length check decides whether it was complete.
        cleanEnd_ = err == SSL_ERROR_ZERO_RETURN;
        // Only a TLS close message counts as a clean end; an abrupt close or TLS error still
        // returns true, and the length check then judges completeness.
        return cleanEnd_ || err == SSL_ERROR_SYSCALL || err == SSL_ERROR_SSL;
      }
      ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n > 0) {
        out.append(buf, static_cast<size_t>(n));
        continue;
      }
      // For a plain socket a zero read is the close; a timeout or error gives false.
      if (n == 0) cleanEnd_ = true;
      return n == 0;
    }
    return false;
  }

  bool cleanEnd() const { return cleanEnd_; }

private:
  int fd_ = -1;
  SSL_CTX* ctx_ = nullptr;
  SSL* ssl_ = nullptr;
  bool cleanEnd_ = false;
};

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// "5\r\nhello\r\n0\r\n\r\n" appends hello and stops at the zero size; extensions after ';' are
// dropped, and a bad size line or a chunk running past the data returns false with what was
// decoded so far left in body.
bool Dechunk(const std::string& raw, std::string& body) {
  size_t at = 0;
  while (true) {
    size_t eol = raw.find("\r\n", at);
    if (eol == std::string::npos) return false;
    std::string sizeText = raw.substr(at, eol - at);
    sizeText = sizeText.substr(0, sizeText.find(';'));
    char* end = nullptr;
    unsigned long long size = std::strtoull(sizeText.c_str(), &end, 16);
    if (sizeText.empty() || end == sizeText.c_str()) return false;
    at = eol + 2;
    if (size == 0) return true;
    // Compared against the bytes remaining, so at + size cannot overflow.
    if (size > raw.size() - at) return false;
    body.append(raw, at, size);
    at += size + 2;
    if (at > raw.size()) return false;
  }
}

}  // namespace

UpdateReply HttpsGet(const std::string& url, int timeoutMs) {
  UpdateReply reply;
  Url u;
  if (!ParseUrl(url, u)) return reply;
  NoSigpipe guard;
  Stream s;
  if (!s.open(u, timeoutMs)) return reply;
  // Host carries the port only when it differs from the scheme's default, and an IPv6 host is
  // bracketed.
  bool defaultPort = u.port == (u.tls ? "443" : "80");
  std::string host = u.host.find(':') != std::string::npos ? "[" + u.host + "]" : u.host;
  std::string head = "GET " + u.path + " HTTP/1.0\r\nHost: " + host + (defaultPort ? "" : ":" + u.port) +
                     "\r\nUser-Agent: mirvanel-update\r\nConnection: close\r\n\r\n";
  std::string raw;
  if (!s.write(head) || !s.readAll(raw)) return reply;

  size_t headEnd = raw.find("\r\n\r\n");
  // The reply needs a complete head and must start with http/ in any case.
  if (headEnd == std::string::npos || Lower(raw.substr(0, 5)) != "http/") return reply;
  std::string statusLine = raw.substr(0, raw.find("\r\n"));
  auto blank = statusLine.find(' ');
  if (blank == std::string::npos) return reply;
  // atoi reads the code after the first space, e.g. 404 from "HTTP/1.1 404 Not Found".
  reply.status = std::atoi(statusLine.c_str() + blank + 1);
  long long length = -1;
  bool chunked = false;
  size_t at = statusLine.size() + 2;
  while (at < headEnd) {
    size_t eol = raw.find("\r\n", at);
    std::string line = Lower(raw.substr(at, eol - at));
    at = eol + 2;
    if (line.rfind("content-length:", 0) == 0) {
      char* end = nullptr;
      // strtoll skips leading spaces and trailing spaces are allowed; anything else after the
      // digits, or a negative value, rejects the reply.
      length = std::strtoll(line.c_str() + 15, &end, 10);
      while (end && *end == ' ') ++end;
      if (!end || *end != '\0' || length < 0) return reply;
    } else if (line.rfind("transfer-encoding:", 0) == 0 && line.find("chunked") != std::string::npos) {
      chunked = true;
    }
  }
  std::string rest = raw.substr(headEnd + 4);
  if (chunked) {
    // Chunked encoding wins over Content-Length when both appear.
    reply.complete = Dechunk(rest, reply.body);
  } else if (length >= 0) {
    // A shorter body is returned marked incomplete; bytes beyond the length are cut off.
    reply.complete = rest.size() >= static_cast<size_t>(length);
    rest.resize(std::min(rest.size(), static_cast<size_t>(length)));
    reply.body = std::move(rest);
  } else {
    // Without a length or chunking, only a clean close shows the body is complete.
    reply.complete = s.cleanEnd();
    reply.body = std::move(rest);
  }
  return reply;
}

}  // namespace mirvanel::updater
