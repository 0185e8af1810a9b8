// A stream buffer that hands what it is given to a callback and fails once
// more than its limit arrives, so an answer larger than expected ends the
// read instead of filling memory or the disk.
#pragma once

#include <cstdint>
#include <functional>
#include <streambuf>

namespace mirvanel::updater {

class BoundedSink : public std::streambuf {
public:
  // write gets every block in order; false from it fails the stream too.
  using Write = std::function<bool(const char* data, std::size_t size)>;

  BoundedSink(std::int64_t limit, Write write);

  bool OverLimit() const { return overLimit_; }
  std::int64_t Size() const { return size_; }

protected:
  std::streamsize xsputn(const char* data, std::streamsize size) override;
  int_type overflow(int_type c) override;

private:
  std::int64_t limit_;
  Write write_;
  std::int64_t size_ = 0;
  bool overLimit_ = false;
  bool failed_ = false;
};

}  // namespace mirvanel::updater
