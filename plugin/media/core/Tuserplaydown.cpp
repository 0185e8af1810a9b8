/*
 * Downloads a file for playback into a temporary file on its own thread. HEAD corrects the size,
 * an optional ranged GET writes the tail in place first, and then a plain GET writes the file from
 * the start. PlayStreamFile polls the downloaded count, the tail's start and flag, and the ready
 * and finished flags while this thread sets them.
 */
#include "plugin/media/core/Tuserplaydown.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "common/TextHelpers.h"

namespace mirvanel::fennimo {

namespace {

// Parses the whole text only, after trimming: " 1234 " gives 1234, while "12a" and "" give -1.
std::int64_t Number(std::string_view text) {
  std::string t = Trim(text);
  std::int64_t v = -1;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  return ec == std::errc() && end == t.data() + t.size() ? v : -1;
}

}  // namespace

std::int64_t Tuserplaydown::ContentLength(const std::vector<std::string>& headers) {
  for (const std::string& line : headers) {
    if (!StartsWithNoCase(line, "CONTENT-LENGTH:")) continue;
    std::size_t blank = line.find(' ');
    // Only the first such header counts. The number is taken after the first blank, so
    // "Content-Length:1234" gives -1.
    return blank == std::string::npos ? -1 : Number(std::string_view(line).substr(blank + 1));
  }
  return -1;
}

std::int64_t Tuserplaydown::ContentRangeStart(const std::vector<std::string>& headers) {
  for (const std::string& line : headers) {
    if (!StartsWithNoCase(line, "CONTENT-RANGE:")) continue;
    std::size_t at = FindNoCase(line, "bytes");
    if (at == std::string::npos) return -1;
    std::size_t dash = line.find('-', at);
    // For "Content-Range: bytes 900-999/1000" this reads the text between "bytes" and the dash, "
    // 900", which trims to 900.
    return dash == std::string::npos ? -1 : Number(std::string_view(line).substr(at + 5, dash - at - 5));
  }
  return -1;
}

Tuserplaydown::Tuserplaydown(std::string address, std::int64_t size, const std::string& tempPath)
    : address_(std::move(address)), size_(size) {
  // A new file each time: a reader of an earlier one keeps its own bytes.
  ::unlink(tempPath.c_str());
  fd_ = ::open(tempPath.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd_ >= 0) ::flock(fd_, LOCK_EX | LOCK_NB);
}

Tuserplaydown::~Tuserplaydown() {
  Abort();
  WaitFor();
  if (fd_ >= 0) ::close(fd_);
}

void Tuserplaydown::Start() {
  if (thread_.joinable()) return;
  thread_ = std::thread(&Tuserplaydown::Execute, this);
}

void Tuserplaydown::Abort() {
  http_.Abort();
  terminated_ = true;
}

void Tuserplaydown::WaitFor() {
  if (thread_.joinable()) thread_.join();
}

bool Tuserplaydown::WriteAt(const char* data, std::int64_t length, std::int64_t at) {
  while (length > 0) {
    ssize_t n = ::pwrite(fd_, data, static_cast<std::size_t>(length), at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    length -= n;
    at += n;
  }
  return true;
}

void Tuserplaydown::Execute() {
  if (fd_ >= 0) {
    http_.Reset();
    // Only a 200 tells the length; an error page's length is not the file's.
    if (http_.HTTPMethod("HEAD", address_) && http_.ResultCode == 200) {
      std::int64_t length = ContentLength(http_.Headers);
      // Only a positive length that differs replaces the size given to the constructor.
      if (length > 0 && length != size_) size_ = length;
    }
    if (!terminated_ && tailFirst_) FetchTail();
    if (!terminated_) FetchWhole();
  }
  // Set on every path, including a file that could not be created, so a waiting Read stops
  // waiting.
  finished_ = true;
}

void Tuserplaydown::FetchTail() {
  const std::int64_t size = size_;
  const std::int64_t start = std::max<std::int64_t>(0, size - kTailBytes);
  // The file gets its full length first, so the tail's bytes land at their own offsets. A negative
  // size fails here and skips the tail.
  if (::ftruncate(fd_, size) != 0) return;
  http_.Reset();
  http_.BodyToCaller = true;
  http_.RangeStart = start;
  http_.RangeEnd = size - 1;
  bool accepted = false;
  std::int64_t at = start;
  http_.OnHeadersReceived = [&](HttpClientCore& c) {
    // The bytes count only when they are the ones asked for.
    accepted = (c.ResultCode == 206 && ContentRangeStart(c.Headers) == start) || (c.ResultCode == 200 && start == 0);
  };
  http_.Sock->OnDataReceived = [&](net::TcpSocket&, const char* data, std::int64_t length) {
    if (terminated_ || !accepted || length <= 0) return;
    // Bytes beyond the file's size are dropped. A failed write leaves at where it was, so the
    // check after the GET fails.
    std::int64_t take = std::min(length, size - at);
    if (take > 0 && WriteAt(data, take, at)) at += take;
  };
  bool ok = http_.HTTPMethod("GET", address_);
  http_.Sock->OnDataReceived = nullptr;
  http_.OnHeadersReceived = nullptr;
  // The tail counts only when every byte from start to size reached the file. Start is size -
  // kTailBytes when the file is larger than that, otherwise 0, in which case a 200 answer is
  // accepted.
  if (ok && accepted && at == size && !terminated_) {
    tailStart_ = start;
    tailFetched_ = true;
  }
}

void Tuserplaydown::FetchWhole() {
  http_.Reset();
  http_.BodyToCaller = true;
  bool accepted = false;
  http_.OnHeadersReceived = [&](HttpClientCore& c) { accepted = c.ResultCode == 200; };
  http_.Sock->OnDataReceived = [&](net::TcpSocket&, const char* data, std::int64_t length) {
    if (terminated_ || !accepted || length <= 0) return;
    std::int64_t at = downloaded_;
    // A failed write stops the GET. downloaded_ moves only after the bytes are written, so a
    // reader that sees it can pread them.
    if (!WriteAt(data, length, at)) {
      http_.Abort();
      return;
    }
    downloaded_ = at + length;
    if (!ready_ && at + length > kReadyBytes) ready_ = true;
  };
  http_.HTTPMethod("GET", address_);
  http_.Sock->OnDataReceived = nullptr;
  http_.OnHeadersReceived = nullptr;
}

}  // namespace mirvanel::fennimo
