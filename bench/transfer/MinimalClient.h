// The benchmark's own HTTP/1.0 client on a plain socket: the baseline that
// the jobs are measured against. It does what a transfer has to do and no
// more: a Base64 body encoded by OpenSSL in large pieces straight from the
// file, a body received into the file in large reads, no hooks, no throttle.
#pragma once

#include <cstdint>
#include <string>

namespace mirvanel::bench {

class MinimalClient {
public:
  explicit MinimalClient(int port) : port_(port) {}

  // POST / with the body head + Base64 of size bytes of fd from start + tail;
  // true on a 200 answer, whose body goes to reply.
  bool PostPart(const std::string& head, int fd, std::int64_t start, std::int64_t size, const std::string& tail,
                std::string& reply);
  // GET path with the body appended to fd; true on a 200 answer whose whole
  // Content-Length arrived.
  bool GetToFile(const std::string& path, int fd);
  bool Get(const std::string& path, std::string& body);

private:
  int Connect() const;
  // Reads the status line and headers; what came after them stays in rest.
  static bool ReadHead(int fd, int& status, std::int64_t& length, std::string& rest);
  // The rest of a body after its head, up to the server's close.
  static bool ReadRest(int fd, int status, std::int64_t length, std::string& body);
  // Sends the GET and reads the answer's head.
  bool StartGet(const std::string& path, int fd, int& status, std::int64_t& length, std::string& rest);

  int port_;
};

}  // namespace mirvanel::bench
