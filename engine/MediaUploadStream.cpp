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
  if (fstat(fileno(file_), &st) != 0 || !S_ISREG(st.st_mode)) {
    std::fclose(file_);
    file_ = nullptr;
    return false;
  }
  size_ = st.st_size;
  return true;
}

std::string MediaUploadStream::EncodeBase64(const unsigned char* data, std::size_t length) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((length + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < length; i += 3) {
    const std::uint32_t v = data[i] << 16 | data[i + 1] << 8 | data[i + 2];
    out += {kAlphabet[v >> 18], kAlphabet[v >> 12 & 63], kAlphabet[v >> 6 & 63], kAlphabet[v & 63]};
  }
  if (length - i == 1) {
    const std::uint32_t v = data[i] << 16;
    out += {kAlphabet[v >> 18], kAlphabet[v >> 12 & 63], '=', '='};
  } else if (length - i == 2) {
    const std::uint32_t v = data[i] << 16 | data[i + 1] << 8;
    out += {kAlphabet[v >> 18], kAlphabet[v >> 12 & 63], kAlphabet[v >> 6 & 63], '='};
  }
  return out;
}

bool MediaUploadStream::Stream(std::string_view head, std::string_view tail, const Send& send,
                               const Progress& progress) {
  if (!file_) return false;
  if (!send(head.data(), head.size())) return false;
  std::vector<unsigned char> chunk(kChunk);
  std::int64_t sent = 0;
  while (sent < size_) {
    const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(kChunk, size_ - sent));
    const std::size_t got = std::fread(chunk.data(), 1, want, file_);
    if (got != want) return false;  // the file shrank or failed: never send a short body
    sent += static_cast<std::int64_t>(got);
    if (progress && progress(size_, sent)) return false;
    const std::string text = EncodeBase64(chunk.data(), got);
    if (!send(text.data(), text.size())) return false;
  }
  return send(tail.data(), tail.size());
}

}  // namespace mirvanel
