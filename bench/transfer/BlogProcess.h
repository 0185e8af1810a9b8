// The test blog as a child process that keeps media on disk; stopped with
// SIGTERM when this object goes.
#pragma once

#include <sys/types.h>

#include <string>

namespace mirvanel::bench {

class BlogProcess {
public:
  explicit BlogProcess(const std::string& mediaFolder);
  ~BlogProcess();
  BlogProcess(const BlogProcess&) = delete;
  BlogProcess& operator=(const BlogProcess&) = delete;

  // The XML-RPC address, "http://127.0.0.1:PORT/".
  const std::string& Url() const { return url_; }

private:
  pid_t pid_ = -1;
  std::string url_;
};

}  // namespace mirvanel::bench
