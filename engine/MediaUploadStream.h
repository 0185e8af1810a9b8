// The body of a media upload streamed straight from the file: the request
// text before the file's data, the file as one Base64 text, the request text
// after it. The file is read in chunks of 6000 bytes (a multiple of 3), so
// the encoded chunks join into one valid Base64 text and the body never needs
// to be held whole.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "common/Base64.h"

namespace mirvanel {

class MediaUploadStream {
public:
  static constexpr std::size_t kChunk = 6000;

  // Characters of the Base64 text of size bytes.
  static std::int64_t Base64Length(std::int64_t size) { return mirvanel::Base64Length(size); }

  // Opens and sizes the file; false when it cannot be read.
  bool Open(const std::string& fileName);
  ~MediaUploadStream();
  std::int64_t Size() const { return size_; }

  // head.size() + Base64Length(Size()) + tail.size(): the Content-Length.
  std::int64_t BodyLength(std::string_view head, std::string_view tail) const {
    return static_cast<std::int64_t>(head.size() + tail.size()) + Base64Length(size_);
  }

  // sends a piece of the body; false stops.
  using Send = std::function<bool(const char* data, std::size_t length)>;
  // (total, sent so far) after each chunk is read; true stops.
  using Progress = std::function<bool(std::int64_t total, std::int64_t sent)>;

  // Sends head, the file's Base64 text and tail. False when a send failed,
  // the progress asked to stop, or the file gave fewer bytes than it had
  // when opened (the body would fall short of its announced length).
  bool Stream(std::string_view head, std::string_view tail, const Send& send, const Progress& progress);

private:
  std::FILE* file_ = nullptr;
  std::int64_t size_ = 0;
};

}  // namespace mirvanel
