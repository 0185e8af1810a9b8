// Stored parts on the test blog: media objects served with byte ranges, the
// same objects at addresses that ignore ranges (as some blogs do), and an
// address that never answers. Stops the blog, releasing stalled requests,
// when it goes out of scope.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "tools/testblog/TestBlog.h"

namespace mirvanel::test {

class BlogParts {
public:
  BlogParts();
  ~BlogParts();
  BlogParts(const BlogParts&) = delete;
  BlogParts& operator=(const BlogParts&) = delete;

  // Stores bytes as a media object; returns its attachment address.
  std::string Put(const std::string& name, const std::string& bytes);
  // The object behind an attachment address, served whole whatever the Range.
  std::string IgnoringRanges(const std::string& attachmentUrl) const;
  // A plain page at path (paths are matched with their case).
  std::string Page(const std::string& path, const std::string& body, int status = 200);
  // Every request served so far, as "METHOD target".
  std::vector<std::string> Requests() const;
  // An address that takes the request and answers nothing until the blog stops.
  std::string Stall() const { return blog.Url("/stall/part"); }
  int StalledNow() const { return stalled_.load(); }
  int port() const { return blog.Port(); }
  std::string url(const std::string& path) const { return blog.Url(path); }

  testblog::TestBlog blog;

private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool releasing_ = false;
  std::atomic<int> stalled_{0};
};

}  // namespace mirvanel::test
