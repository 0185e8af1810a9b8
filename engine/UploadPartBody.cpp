#include "engine/UploadPartBody.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "common/Base64.h"

namespace mirvanel {

std::int64_t OpenFileSize(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return -1;
  return static_cast<std::int64_t>(st.st_size);
}

namespace {

// Reads exactly length bytes at offset; false on a short read or an error.
bool ReadAt(int fd, unsigned char* out, std::size_t length, std::int64_t offset) {
  while (length > 0) {
    const ssize_t got = pread(fd, out, length, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    out += got;
    length -= static_cast<std::size_t>(got);
    offset += got;
  }
  return true;
}

// Text waiting to go out in one write.
class Gather {
public:
  Gather(std::size_t capacity, const UploadPartBody::Send& send) : buffer_(capacity), send_(send) {}

  // Room for length more characters (at most the capacity), writing out
  // what waits when needed.
  char* Reserve(std::size_t length) {
    if (used_ + length > buffer_.size() && !Flush()) return nullptr;
    return buffer_.data() + used_;
  }
  void Commit(std::size_t length) { used_ += length; }
  bool Append(std::string_view text) {
    if (used_ + text.size() > buffer_.size()) {
      if (!Flush()) return false;
      if (text.size() > buffer_.size()) return send_(text.data(), text.size());
    }
    std::copy(text.begin(), text.end(), buffer_.data() + used_);
    used_ += text.size();
    return true;
  }
  bool Flush() {
    if (used_ == 0) return true;
    const std::size_t length = used_;
    used_ = 0;
    return send_(buffer_.data(), length);
  }

private:
  std::vector<char> buffer_;
  std::size_t used_ = 0;
  const UploadPartBody::Send& send_;
};

}  // namespace

UploadPartBody::Result UploadPartBody::Stream(int fd, std::int64_t start, std::int64_t size, std::int64_t fileSize,
                                              std::string_view head, std::string_view tail, const Send& send,
                                              const Block& block) {
  if (OpenFileSize(fd) != fileSize || start < 0 || size < 0 || start + size > fileSize) return Result::FileChanged;
  constexpr std::size_t kText = static_cast<std::size_t>(Base64Length(kBlock));
  Gather out(kBlocksPerWrite * kText + head.size(), send);
  if (!out.Append(head)) return Result::SendFailed;
  // The file is read as many blocks at a time as go into one write.
  std::vector<unsigned char> buffer(kBlocksPerWrite * kBlock);
  std::int64_t offset = start;
  const std::int64_t end = start + size;
  while (offset < end) {
    const std::size_t got = static_cast<std::size_t>(std::min<std::int64_t>(end - offset, buffer.size()));
    if (!ReadAt(fd, buffer.data(), got, offset)) return Result::FileChanged;
    offset += static_cast<std::int64_t>(got);
    for (std::size_t at = 0; at < got; at += kBlock) {
      const std::size_t raw = std::min(kBlock, got - at);
      char* text = out.Reserve(kText);
      if (!text) return Result::SendFailed;
      const std::size_t length = Base64EncodeTo(buffer.data() + at, raw, text);
      if (block && !block(text, length, raw)) return Result::Stopped;
      out.Commit(length);
    }
  }
  // A file that changed while this part was read may have given bytes of two
  // different versions; the part must not pass as stored.
  if (OpenFileSize(fd) != fileSize) return Result::FileChanged;
  if (!out.Append(tail) || !out.Flush()) return Result::SendFailed;
  return Result::Sent;
}

}  // namespace mirvanel
