#include "engine/UploadPartBody.h"

#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace

UploadPartBody::Result UploadPartBody::Stream(int fd, std::int64_t start, std::int64_t size, std::int64_t fileSize,
                                              std::string_view head, std::string_view tail, const Send& send,
                                              const Block& block) {
  if (OpenFileSize(fd) != fileSize || start < 0 || size < 0 || start + size > fileSize) return Result::FileChanged;
  if (!send(head.data(), head.size())) return Result::SendFailed;
  std::vector<unsigned char> buffer(kBlock);
  std::int64_t offset = start;
  const std::int64_t end = start + size;
  while (offset < end) {
    const std::size_t want = static_cast<std::size_t>(end - offset < static_cast<std::int64_t>(kBlock)
                                                          ? end - offset
                                                          : static_cast<std::int64_t>(kBlock));
    if (!ReadAt(fd, buffer.data(), want, offset)) return Result::FileChanged;
    offset += static_cast<std::int64_t>(want);
    std::string text = Base64Encode(std::string_view(reinterpret_cast<const char*>(buffer.data()), want));
    if (block && !block(text, want)) return Result::Stopped;
    if (!send(text.data(), text.size())) return Result::SendFailed;
  }
  // A file that changed while this part was read may have given bytes of two
  // different versions; the part must not pass as stored.
  if (OpenFileSize(fd) != fileSize) return Result::FileChanged;
  if (!send(tail.data(), tail.size())) return Result::SendFailed;
  return Result::Sent;
}

}  // namespace mirvanel
