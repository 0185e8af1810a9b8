/*
 * Runs a small XML-RPC and file server in a forked child on a loopback port the kernel picks; the
 * parent object keeps only the port and the child's pid. The child maps the file read-only, and
 * its Server accepts one connection at a time and reads each request whole. It answers POSTs by
 * method name, GET /part/N from the mapping, and GET /media-bodies with a record of the media
 * uploads. Each media upload adds a MediaBody to bodies_; /media-bodies returns that list and
 * clears it. TakeMediaBodies in the parent fetches the record over HTTP and parses it back.
 */
#include "ReadingServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "BenchSupport.h"
#include "MinimalClient.h"
#include "common/Base64.h"

namespace mirvanel::bench {

namespace {

// The method name and the Base64 tags are looked for only within this many bytes at the start and
// end of a body.
constexpr std::size_t kKeep = 4096;

// A cheap 64-bit hash of a body that arrives in pieces of any length.
class BodyHash {
public:
  // Words are mixed 8 bytes at a time. Up to 7 trailing bytes wait in carry_ for the next piece,
  // so pieces of 5 and 11 bytes mix the same two words as one piece of 16.
  void Add(const char* p, std::size_t n) {
    if (held_ > 0) {
      const std::size_t take = std::min(n, 8 - held_);
      std::memcpy(carry_ + held_, p, take);
      held_ += take;
      p += take;
      n -= take;
      if (held_ < 8) return;
      Mix(carry_);
      held_ = 0;
    }
    for (; n >= 8; p += 8, n -= 8) Mix(p);
    std::memcpy(carry_, p, n);
    held_ = n;
  }
  // Folds the held bytes in one by one on a copy, so Add can still be called afterwards.
  std::uint64_t Value() const {
    std::uint64_t h = h_;
    for (std::size_t i = 0; i < held_; ++i) h = (h ^ static_cast<unsigned char>(carry_[i])) * kPrime;
    return h;
  }

private:
  static constexpr std::uint64_t kPrime = 0x9E3779B97F4A7C15ull;
  void Mix(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    h_ = (h_ ^ w) * kPrime;
    h_ ^= h_ >> 29;
  }
  std::uint64_t h_ = 0xCBF29CE484222325ull;
  char carry_[8] = {};
  std::size_t held_ = 0;
};

void Reply(int fd, const std::string& status, const std::string& type, const std::string& body) {
  const std::string head = "HTTP/1.0 " + status + "\r\nContent-Type: " + type +
                           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
  if (SendAll(fd, head.data(), head.size())) SendAll(fd, body.data(), body.size());
}

std::string XmlRpcReply(const std::string& value) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<methodResponse><params><param><value>" + value +
         "</value></param></params></methodResponse>\n";
}

// Empty when either marker is missing; the closing marker is searched for only after the opening
// one.
std::string Between(const std::string& text, const std::string& from, const std::string& to) {
  const std::size_t a = text.find(from);
  if (a == std::string::npos) return {};
  const std::size_t b = text.find(to, a + from.size());
  return b == std::string::npos ? std::string() : text.substr(a + from.size(), b - a - from.size());
}

class Server {
public:
  Server(int listenFd, const char* data, std::int64_t size, std::int64_t split, int port)
      : listen_(listenFd), data_(data), size_(size), split_(split), url_("http://127.0.0.1:" + std::to_string(port) + "/"),
        buffer_(1 << 20) {}

  // Connections are served one after another. Closing c after Serve ends the answer for clients
  // that read until the close. Any accept error other than EINTR ends the child.
  [[noreturn]] void Run() {
    for (;;) {
      const int c = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) {
        if (errno == EINTR) continue;
        _exit(1);
      }
      Serve(c);
      close(c);
    }
  }

private:
  // Ceiling division: 25 bytes at split 10 give 3 parts. split_ must be positive.
  std::int64_t Parts() const { return (size_ + split_ - 1) / split_; }

  void Serve(int c) {
    std::string head;
    std::size_t end;
    for (;;) {
      const ssize_t n = recv(c, buffer_.data(), buffer_.size(), 0);
      if (n <= 0) return;
      head.append(buffer_.data(), static_cast<std::size_t>(n));
      if ((end = head.find("\r\n\r\n")) != std::string::npos) break;
      // A head that passes 64 KiB without its blank line is dropped without an answer.
      if (head.size() > 65536) return;
    }
    std::string rest = head.substr(end + 4);
    head.resize(end);
    // lower serves only the case-blind search. Lowercasing keeps every offset, so cl also indexes
    // head, and "\ncontent-length:" is 16 characters long. Without the header, length stays 0 and
    // a POST body is just what came with the head.
    std::string lower = head;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char ch) { return std::tolower(ch); });
    const std::string method = head.substr(0, head.find(' '));
    const std::size_t pathAt = method.size() + 1;
    const std::string path = head.substr(pathAt, head.find(' ', pathAt) - pathAt);
    std::int64_t length = 0;
    const std::size_t cl = lower.find("\ncontent-length:");
    if (cl != std::string::npos) length = std::atoll(head.c_str() + cl + 16);

    if (method == "POST") {
      Body body;
      body.Add(rest.data(), rest.size());
      while (body.length < length) {
        // Asks for no more than the body still owes, so reading ends exactly at Content-Length. A
        // close before that drops the request unanswered.
        const auto want = static_cast<std::size_t>(std::min<std::int64_t>(length - body.length, buffer_.size()));
        const ssize_t n = recv(c, buffer_.data(), want, 0);
        if (n <= 0) return;
        body.Add(buffer_.data(), static_cast<std::size_t>(n));
      }
      Call(c, body);
    } else if (path.rfind("/part/", 0) == 0) {
      const std::int64_t i = std::atoll(path.c_str() + 6);
      if (i < 0 || i >= Parts()) return Reply(c, "404 Not Found", "text/plain", "no such part\n");
      // The last part is short: 25 bytes at split 10 serve part 2 as start 20, n = 5.
      const std::int64_t start = i * split_, n = std::min(split_, size_ - start);
      const std::string h = "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                            std::to_string(n) + "\r\n\r\n";
      if (SendAll(c, h.data(), h.size())) SendAll(c, data_ + start, static_cast<std::size_t>(n));
    } else if (path == "/media-bodies") {
      std::string out;
      // Each record is a text line of hash, length, head size and tail size, followed by the raw
      // head and tail. The sizes let the reader step over text that may hold newlines. Clearing
      // afterwards makes each fetch return only the uploads since the previous one.
      for (const auto& b : bodies_) {
        char line[96];
        std::snprintf(line, sizeof line, "%016llx %lld %zu %zu\n", static_cast<unsigned long long>(b.hash),
                      static_cast<long long>(b.length), b.head.size(), b.tail.size());
        out += line + b.head + b.tail;
      }
      bodies_.clear();
      Reply(c, "200 OK", "application/octet-stream", out);
    } else {
      Reply(c, "404 Not Found", "text/plain", "not here\n");
    }
  }

  // A request body: its hash, its first and its last few kilobytes.
  struct Body {
    BodyHash hash;
    std::int64_t length = 0;
    std::string front, back;
    // front fills up to kKeep bytes and then stops. back keeps the last kKeep bytes seen: a piece
    // of at least kKeep replaces it, and a smaller one is appended and the excess cut from the
    // start. For example, 4000 held plus 200 new bytes leaves 4096 after erasing 104.
    void Add(const char* p, std::size_t n) {
      hash.Add(p, n);
      length += static_cast<std::int64_t>(n);
      if (front.size() < kKeep) front.append(p, std::min(n, kKeep - front.size()));
      if (n >= kKeep) {
        back.assign(p + n - kKeep, kKeep);
      } else {
        back.append(p, n);
        if (back.size() > kKeep) back.erase(0, back.size() - kKeep);
      }
    }
  };

  void Call(int c, const Body& body) {
    const std::string name = Between(body.front, "<methodName>", "</methodName>");
    if (name == "metaWeblog.newMediaObject") {
      ReadingServer::MediaBody m;
      m.hash = body.hash.Value();
      m.length = body.length;
      // head runs through "<base64>" (8 characters) in front, and tail starts at the last
      // "</base64>" in back. Without either tag both stay empty, but the hash and length are still
      // recorded.
      const std::size_t a = body.front.find("<base64>"), b = body.back.rfind("</base64>");
      if (a != std::string::npos && b != std::string::npos) {
        m.head = body.front.substr(0, a + 8);
        m.tail = body.back.substr(b);
      }
      bodies_.push_back(std::move(m));
      // The nth media upload since the last newPost is answered with the URL part/n. newPost
      // resets the count to 0.
      const std::string url = url_ + "part/" + std::to_string(media_++);
      return Reply(c, "200 OK", "text/xml",
                   XmlRpcReply("<struct><member><name>url</name><value><string>" + url +
                               "</string></value></member></struct>"));
    }
    if (name == "metaWeblog.newPost") {
      media_ = 0;
      return Reply(c, "200 OK", "text/xml", XmlRpcReply("<string>1</string>"));
    }
    if (name == "mt.setPostCategories") return Reply(c, "200 OK", "text/xml", XmlRpcReply("<boolean>1</boolean>"));
    if (name == "metaWeblog.getPost") {
      std::string links;
      // The description lists every part URL, Base64-encoded and joined by '|', inside an escaped
      // <filelink> element. The URLs are built from url_ and Parts(), not from any upload.
      for (std::int64_t i = 0; i < Parts(); ++i) links += Base64Encode(url_ + "part/" + std::to_string(i)) + "|";
      return Reply(c, "200 OK", "text/xml",
                   XmlRpcReply("<struct><member><name>title</name><value><string>bench.bin</string></value></member>"
                               "<member><name>description</name><value><string>&lt;filelink&gt;" +
                               links + "&lt;/filelink&gt;</string></value></member>"
                               "<member><name>link</name><value><string>" + url_ +
                               "post/1</string></value></member></struct>"));
    }
    // Any other method gets an XML-RPC fault with code 1, still under HTTP 200.
    Reply(c, "200 OK", "text/xml",
          "<?xml version=\"1.0\"?>\n<methodResponse><fault><value><struct><member><name>faultCode</name><value>"
          "<int>1</int></value></member><member><name>faultString</name><value><string>unknown method</string>"
          "</value></member></struct></value></fault></methodResponse>\n");
  }

  const int listen_;
  // Null for an empty file; Parts() is then 0, so the /part branch never reads it.
  const char* const data_;
  const std::int64_t size_, split_;
  const std::string url_;
  std::vector<char> buffer_;
  std::vector<ReadingServer::MediaBody> bodies_;
  int media_ = 0;
};

}  // namespace

ReadingServer::ReadingServer(const std::string& file, std::int64_t split) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  // With port 0 in a, the kernel picks a free port, and getsockname reads it back into a.
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 16) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
    Die("cannot listen");
  port_ = ntohs(a.sin_port);
  // Flushing first keeps buffered stdio output from being written by both processes after fork.
  std::fflush(nullptr);
  pid_ = fork();
  if (pid_ < 0) Die("fork");
  if (pid_ == 0) {
    const int in = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (in < 0 || fstat(in, &st) != 0) _exit(1);
    const auto size = static_cast<std::int64_t>(st.st_size);
    // A zero-length file is not mapped, since mmap needs a positive length.
    void* data = size > 0 ? mmap(nullptr, static_cast<std::size_t>(size), PROT_READ, MAP_PRIVATE, in, 0) : nullptr;
    if (data == MAP_FAILED) _exit(1);
    // Run never returns, so the child never reaches the parent's code below.
    Server(fd, static_cast<const char*>(data), size, split, port_).Run();
  }
  StopOnDie(pid_);
  // Only the parent's copy of the listening socket is closed; the child keeps listening on its own
  // copy.
  close(fd);
}

ReadingServer::~ReadingServer() {
  ForgetOnDie(pid_);
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
}

// Although const, this empties the child's record, because /media-bodies clears bodies_.
std::vector<ReadingServer::MediaBody> ReadingServer::TakeMediaBodies() const {
  std::string text;
  if (!MinimalClient(port_).Get("/media-bodies", text)) Die("cannot read the server's record");
  std::vector<MediaBody> out;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t eol = text.find('\n', at);
    if (eol == std::string::npos) Die("bad record");
    unsigned long long hash = 0;
    long long length = 0;
    std::size_t headLength = 0, tailLength = 0;
    // Each record starts with its text line. head and tail are cut by byte count after the
    // newline, and at moves past them: sizes 120 and 40 put the next record 161 bytes after eol.
    if (std::sscanf(text.c_str() + at, "%llx %lld %zu %zu", &hash, &length, &headLength, &tailLength) != 4)
      Die("bad record");
    MediaBody b;
    b.hash = hash;
    b.length = length;
    b.head = text.substr(eol + 1, headLength);
    b.tail = text.substr(eol + 1 + headLength, tailLength);
    out.push_back(std::move(b));
    at = eol + 1 + headLength + tailLength;
  }
  return out;
}

}  // namespace mirvanel::bench
