/*
 * Streams a regular file as the Base64 body of an upload request, so the whole body is never held
 * in memory. Open fixes the size once, BodyLength and Stream both rely on it, and Stream must
 * follow a successful Open.
 */
#include "engine/MediaUploadStream.h"

#include <sys/stat.h>

#include <vector>

namespace mirvanel {

MediaUploadStream::~MediaUploadStream() {
  if (file_) std::fclose(file_);
}

bool MediaUploadStream::Open(const std::string& fileName) {
  if (file_) std::fclose(file_);
  file_ = std::fopen(fileName.c_str(), "rbe");
  if (!file_) return false;
  struct stat st {};
  // Only a regular file is accepted, because its st_size is the byte count the announced
  // Content-Length depends on.
  if (fstat(fileno(file_), &st) != 0 || !S_ISREG(st.st_mode)) {
    std::fclose(file_);
    file_ = nullptr;
    return false;
  }
  size_ = st.st_size;
  return true;
}

bool MediaUploadStream::Stream(std::string_view head, std::string_view tail, const Send& send,
                               const Progress& progress) {
  if (!file_) return false;
  if (!send(head.data(), head.size())) return false;
  std::vector<unsigned char> chunk(kChunk);
  // A full chunk of 6000 bytes encodes to 8000 characters.
  std::vector<char> text(static_cast<std::size_t>(Base64Length(kChunk)));
  std::int64_t sent = 0;
  while (sent < size_) {
    // A 13000-byte file is read as 6000, 6000 and 1000 bytes, so only the last chunk can carry
    // Base64 padding.
    const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(kChunk, size_ - sent));
    const std::size_t got = std::fread(chunk.data(), 1, want, file_);
    if (got != want) return false;  // the file shrank or failed: never send a short body
    sent += static_cast<std::int64_t>(got);
    if (progress && progress(size_, sent)) return false;
    const std::size_t length = Base64EncodeTo(chunk.data(), got, text.data());
    if (!send(text.data(), length)) return false;
  }
  return send(tail.data(), tail.size());
}

}  // namespace mirvanel
