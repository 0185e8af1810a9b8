/*
 * Serves stored byte strings over loopback HTTP for download tests. Put, PutCut and Stall fill the
 * path maps under the mutex, and Run accepts connections and gives each one its own thread. Serve
 * parses one request, records it and answers with 200, 206, 404 or 416, or sends nothing for a
 * stalled path. The two public switches affect every answer sent after they change. Destruction
 * keeps a fixed order: stop accepting, join the accept loop, shut down sockets still open so
 * stalled threads wake, join every connection thread, then close the listener and pipe.
 */
#include "tests/seeds/PartServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace mirvanel::test {

PartServer::PartServer() {
  listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
      ::listen(listenFd_, 64) != 0 || ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len) != 0 ||
      ::pipe2(wakeFd_, O_CLOEXEC) != 0)
    throw std::runtime_error("part server: no socket");
  port_ = ntohs(a.sin_port);
  thread_ = std::thread([this] { Run(); });
}

PartServer::~PartServer() {
  // This is set before the wake-up, so a stalled Serve leaves its loop as soon as its recv
  // returns.
  stopping_ = true;
  char c = 0;
  (void)!::write(wakeFd_[1], &c, 1);
  // Joining the accept loop first means threads_ and openFds_ gain no entries while they are
  // walked below.
  thread_.join();
  {
    std::lock_guard lock(mutex_);
    // shutdown makes a blocked recv in a stalled Serve return 0. Serve removes and closes its own
    // descriptor under this same mutex, so each one walked here is still open.
    for (int fd : openFds_) ::shutdown(fd, SHUT_RDWR);
  }
  for (std::thread& t : threads_) t.join();
  ::close(listenFd_);
  ::close(wakeFd_[0]);
  ::close(wakeFd_[1]);
}

std::string PartServer::Put(const std::string& path, std::string bytes) {
  std::lock_guard lock(mutex_);
  files_[path] = std::move(bytes);
  return url(path);
}

std::string PartServer::PutCut(const std::string& path, std::string bytes, std::size_t cutAt) {
  std::lock_guard lock(mutex_);
  files_[path] = std::move(bytes);
  // A later Put of the same path keeps this cut, since Put never touches cuts_.
  cuts_[path] = cutAt;
  return url(path);
}

std::string PartServer::Stall(const std::string& path) {
  std::lock_guard lock(mutex_);
  stalls_[path] = true;
  return url(path);
}

std::vector<std::string> PartServer::Requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void PartServer::Run() {
  for (;;) {
    pollfd p[2] = {{listenFd_, POLLIN, 0}, {wakeFd_[0], POLLIN, 0}};
    if (::poll(p, 2, -1) < 0) continue;
    if (p[1].revents) return;
    int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    std::lock_guard lock(mutex_);
    openFds_.push_back(fd);
    threads_.emplace_back([this, fd] { Serve(fd); });
  }
}

namespace {

bool SendAll(int fd, const std::string& s) {
  std::size_t off = 0;
  while (off < s.size()) {
    ssize_t n = ::send(fd, s.data() + off, s.size() - off, MSG_NOSIGNAL);
    if (n <= 0) return false;
    off += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

void PartServer::Serve(int fd) {
  std::string request;
  char buf[4096];
  while (request.find("\r\n\r\n") == std::string::npos) {
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    request.append(buf, static_cast<std::size_t>(n));
  }
  // For "GET /p1 HTTP/1.1" the spaces fall at 3 and 7, giving method GET and path /p1.
  std::size_t sp1 = request.find(' '), sp2 = request.find(' ', sp1 + 1);
  std::string method = request.substr(0, sp1);
  std::string path = sp1 == std::string::npos ? "" : request.substr(sp1 + 1, sp2 - sp1 - 1);
  std::string range;
  if (std::size_t r = request.find("\r\nRange: bytes="); r != std::string::npos)
    range = request.substr(r + 15, request.find("\r\n", r + 15) - (r + 15));
  std::string body;
  bool found = false, stall = false;
  std::size_t cut = std::string::npos;
  {
    std::lock_guard lock(mutex_);
    // The request is recorded before the lookup, so missing and stalled paths also show up in
    // Requests.
    requests_.push_back(method + " " + path + " " + range);
    auto it = files_.find(path);
    if (it != files_.end()) {
      found = true;
      // The body is copied so the answer can be sent without holding the mutex.
      body = it->second;
    }
    stall = stalls_.count(path) > 0;
    if (auto c = cuts_.find(path); c != cuts_.end()) cut = c->second;
  }
  if (stall) {
    ++stalled_;
    // Waits until the client gives up or the server stops.
    while (!stopping_ && ::recv(fd, buf, sizeof buf, 0) > 0) {
    }
    --stalled_;
  } else if (!found) {
    SendAll(fd, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  } else {
    std::string status = "200 OK", extra;
    std::size_t total = body.size();
    if (!range.empty() && honourRanges) {
      std::size_t dash = range.find('-');
      std::size_t from = std::strtoull(range.c_str(), nullptr, 10);
      // "100-" has nothing after the dash and so reads to the last byte. With 15000 bytes,
      // "100-199" gives a 206 with Content-Range bytes 100-199/15000 and a 100-byte body.
      std::size_t to = dash + 1 < range.size() ? std::strtoull(range.c_str() + dash + 1, nullptr, 10) : total - 1;
      if (to >= total) to = total - 1;
      if (from >= total) {
        SendAll(fd, "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Length: 0\r\n\r\n");
        body.clear();
        // An empty status marks the 416 as already sent, so no second head follows.
        status.clear();
      } else {
        extra = "Content-Range: bytes " + std::to_string(from) + "-" + std::to_string(to) + "/" + std::to_string(total) + "\r\n";
        body = body.substr(from, to - from + 1);
        status = "206 Partial Content";
      }
    }
    if (!status.empty()) {
      std::string head = "HTTP/1.1 " + status + "\r\n" + extra;
      if (announceLength) head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
      head += "Connection: close\r\n\r\n";
      // A cut of npos sends the whole body. A PutCut cut sends only its first cutAt bytes, after a
      // head that announces the full length. HEAD gets the head only.
      if (SendAll(fd, head) && method != "HEAD") SendAll(fd, body.substr(0, cut));
    }
  }
  std::lock_guard lock(mutex_);
  // The lock is held through close, so the destructor's shutdown loop never sees this descriptor
  // once it is closed.
  openFds_.remove(fd);
  ::close(fd);
}

}  // namespace mirvanel::test
