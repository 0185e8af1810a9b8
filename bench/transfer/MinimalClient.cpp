/*
 * Talks HTTP/1.0 to a loopback port with one connection per request, and the server's close marks
 * the end of each answer. PostPart streams a file range as Base64 between a fixed head and tail,
 * reading it with pread so the file offset is untouched. GetToFile and Get send a GET through
 * StartGet and take the body into a file or a string. ReadHead splits the received bytes at the
 * blank line and hands on the body bytes that came with the headers, so the body must be read from
 * that remainder onwards.
 */
#include "MinimalClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchSupport.h"

namespace mirvanel::bench {

namespace {

// 196608 bytes become exactly 262144 Base64 characters with no padding, so only the last piece of
// a range can end in '='.
constexpr std::size_t kRawPiece = 3 * 65536;  // a multiple of 3: the pieces join into one text

// Loops over short writes and retries on EINTR; a write of zero bytes counts as failure.
bool WriteAll(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t k = write(fd, p, n);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    p += k;
    n -= static_cast<std::size_t>(k);
  }
  return true;
}

// Reads n bytes at offset with pread and leaves the file position alone; reaching end of file
// before n bytes returns false.
bool ReadAt(int fd, unsigned char* out, std::size_t n, std::int64_t offset) {
  while (n > 0) {
    const ssize_t k = pread(fd, out, n, static_cast<off_t>(offset));
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    out += k;
    n -= static_cast<std::size_t>(k);
    offset += k;
  }
  return true;
}

// Owns a descriptor and closes it at scope exit; the -1 of a failed Connect is not closed.
class Socket {
public:
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }

private:
  int fd_;
};

}  // namespace

int MinimalClient::Connect() const {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port_));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return fd;
  if (fd >= 0) close(fd);
  return -1;
}

bool MinimalClient::ReadHead(int fd, int& status, std::int64_t& length, std::string& rest) {
  std::string head;
  char buffer[4096];
  std::size_t end;
  for (;;) {
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    head.append(buffer, static_cast<std::size_t>(n));
    if ((end = head.find("\r\n\r\n")) != std::string::npos) break;
  }
  rest = head.substr(end + 4);
  head.resize(end);
  // At least 12 characters are required, as in "HTTP/1.0 200", and the status digits start at
  // offset 9, after "HTTP/1.x ".
  if (head.rfind("HTTP/1.", 0) != 0 || head.size() < 12) return false;
  status = std::atoi(head.c_str() + 9);
  length = -1;
  // Each header line starts after a '\n'. Its first 15 characters are compared case-blind with
  // "content-length:", and the value is read from offset 16, where atoll skips leading spaces.
  // Without the header, length stays -1.
  for (std::size_t at = head.find('\n'); at != std::string::npos; at = head.find('\n', at + 1)) {
    std::string name = head.substr(at + 1, 15);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    if (name == "content-length:") length = std::atoll(head.c_str() + at + 16);
  }
  return true;
}

bool MinimalClient::PostPart(const std::string& head, int fd, std::int64_t start, std::int64_t size,
                             const std::string& tail, std::string& reply) {
  Socket s(Connect());
  if (s.get() < 0) return false;
  // Content-Length is fixed before anything is sent: 10 file bytes give (10 + 2) / 3 * 4 = 16
  // characters, the same count the pieces add up to.
  const std::int64_t body = static_cast<std::int64_t>(head.size() + tail.size()) + (size + 2) / 3 * 4;
  const std::string request = "POST / HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(port_) +
                              "\r\nContent-Type: text/xml\r\nContent-Length: " + std::to_string(body) + "\r\n\r\n" + head;
  if (!SendAll(s.get(), request.data(), request.size())) return false;
  // The extra byte takes the NUL that EVP_EncodeBlock writes after its output.
  std::vector<unsigned char> raw(kRawPiece), text(kRawPiece / 3 * 4 + 1);
  for (std::int64_t done = 0; done < size;) {
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(size - done, kRawPiece));
    if (!ReadAt(fd, raw.data(), n, start + done)) return false;
    const int length = EVP_EncodeBlock(text.data(), raw.data(), static_cast<int>(n));
    if (!SendAll(s.get(), text.data(), static_cast<std::size_t>(length))) return false;
    done += static_cast<std::int64_t>(n);
  }
  if (!SendAll(s.get(), tail.data(), tail.size())) return false;
  int status = 0;
  std::int64_t length = 0;
  // The reply starts with whatever ReadHead received past the headers.
  return ReadHead(s.get(), status, length, reply) && ReadRest(s.get(), status, length, reply);
}

bool MinimalClient::StartGet(const std::string& path, int fd, int& status, std::int64_t& length, std::string& rest) {
  const std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(port_) + "\r\n\r\n";
  return SendAll(fd, request.data(), request.size()) && ReadHead(fd, status, length, rest);
}

bool MinimalClient::GetToFile(const std::string& path, int fd) {
  Socket s(Connect());
  int status = 0;
  std::int64_t length = 0;
  std::string rest;
  if (s.get() < 0 || !StartGet(path, s.get(), status, length, rest) || status != 200 || length < 0) return false;
  // The answer needs a Content-Length. Every write goes to fd's current position, so successive
  // parts fetched into one descriptor append. The loop stops once that many bytes are in.
  if (!WriteAll(fd, rest.data(), rest.size())) return false;
  std::int64_t got = static_cast<std::int64_t>(rest.size());
  std::vector<char> buffer(1 << 18);
  while (got < length) {
    const ssize_t n = recv(s.get(), buffer.data(), buffer.size(), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    if (!WriteAll(fd, buffer.data(), static_cast<std::size_t>(n))) return false;
    got += n;
  }
  return got == length;
}

bool MinimalClient::Get(const std::string& path, std::string& body) {
  Socket s(Connect());
  int status = 0;
  std::int64_t length = 0;
  return s.get() >= 0 && StartGet(path, s.get(), status, length, body) && ReadRest(s.get(), status, length, body);
}

// Reads until the server closes or recv fails. Succeeds only on status 200, and only if the body
// matches Content-Length when one was sent.
bool MinimalClient::ReadRest(int fd, int status, std::int64_t length, std::string& body) {
  char buffer[4096];
  for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) body.append(buffer, static_cast<std::size_t>(n));
  return status == 200 && (length < 0 || static_cast<std::int64_t>(body.size()) == length);
}

}  // namespace mirvanel::bench
