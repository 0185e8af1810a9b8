/*
 * Serves one fixed body over HTTP/1.0 on a loopback port the kernel picks, one connection at a
 * time on a background thread. run() polls the listener every 50 ms and checks stopping_. serve()
 * reads the request head, replies with the status and headers, and sends firstPart_ bytes. It then
 * blocks in waitForRelease() until release() or the destructor wakes it. Without Content-Length,
 * closing the connection is what marks the body's end.
 */
#include "tests/audio/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace mirvanel::test {

namespace {

// send may write only part, so this loops. MSG_NOSIGNAL turns a closed peer into a failed send
// instead of SIGPIPE.
bool SendAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

LoopbackHttpServer::LoopbackHttpServer(std::string body, size_t firstPart, int status, bool sendLength)
    : body_(std::move(body)), firstPart_(std::min(firstPart, body_.size())), status_(status), sendLength_(sendLength) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // The port is left zero, so bind gets a free port from the kernel, and getsockname reads it
  // back.
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(listener_, 8) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    throw std::runtime_error("cannot listen on 127.0.0.1");
  }
  port_ = ntohs(addr.sin_port);
  thread_ = std::thread(&LoopbackHttpServer::run, this);
}

LoopbackHttpServer::~LoopbackHttpServer() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    // Wakes a serve() stuck in waitForRelease(), which then returns false and drops the rest of
    // the body.
    wake_.notify_all();
  }
  // The join comes before close, so run() never polls a closed listener.
  thread_.join();
  ::close(listener_);
}

std::string LoopbackHttpServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void LoopbackHttpServer::release() {
  std::lock_guard<std::mutex> lock(mutex_);
  released_ = true;
  wake_.notify_all();
}

bool LoopbackHttpServer::waitForRelease() {
  std::unique_lock<std::mutex> lock(mutex_);
  // It returns false when the server is stopping, so serve() sends nothing more.
  wake_.wait(lock, [&] { return released_ || stopping_; });
  return !stopping_;
}

void LoopbackHttpServer::run() {
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopping_) return;
    }
    pollfd p{listener_, POLLIN, 0};
    // The 50 ms timeout bounds how long destruction waits for run() to notice stopping_.
    if (::poll(&p, 1, 50) <= 0) continue;
    int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    serve(fd);
    ::close(fd);
  }
}

void LoopbackHttpServer::serve(int fd) {
  std::string head;
  char buf[1024];
  while (head.find("\r\n\r\n") == std::string::npos) {
    pollfd p{fd, POLLIN, 0};
    // A client that sends no full head within 5 s, or closes early, gets no reply.
    if (::poll(&p, 1, 5000) <= 0) return;
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return;
    head.append(buf, static_cast<size_t>(n));
  }
  ++requests_;
  bool isHead = head.compare(0, 5, "HEAD ") == 0;
  // Any status other than 200 gets the reason text "Not Found" and an empty body.
  std::string reply = "HTTP/1.0 " + std::to_string(status_) + (status_ == 200 ? " OK" : " Not Found") + "\r\n";
  reply += "Content-Type: audio/wav\r\n";
  if (status_ != 200) {
    reply += "Content-Length: 0\r\n\r\n";
    SendAll(fd, reply.data(), reply.size());
    return;
  }
  if (sendLength_) reply += "Content-Length: " + std::to_string(body_.size()) + "\r\n";
  reply += "\r\n";
  // A HEAD request gets the headers only.
  if (!SendAll(fd, reply.data(), reply.size()) || isHead) return;
  // If the client is gone or the server is stopping, the rest of the body is never sent.
  if (!SendAll(fd, body_.data(), firstPart_) || !waitForRelease()) return;
  SendAll(fd, body_.data() + firstPart_, body_.size() - firstPart_);
}

}  // namespace mirvanel::test
