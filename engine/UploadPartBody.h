// The body of one part's media upload, streamed from the file: the request
// text before the data, the part's bytes as Base64 made 6000 bytes at a time
// (8000 characters, no "=" fill until the last block), the text after it.
// The length is known before anything is sent, so the part never sits in
// memory as text. Every block passes the block callback (plug-in hooks,
// throttle) one by one, in order; the connection gets several blocks per
// write, so a large part is not one system call per 8000 characters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace mirvanel {

class UploadPartBody {
public:
  static constexpr std::size_t kBlock = 6000;
  // Encoded blocks gathered per write: about the connection's send buffer.
  static constexpr std::size_t kBlocksPerWrite = 8;

  enum class Result {
    Sent,
    SendFailed,   // the connection refused a write
    FileChanged,  // the file is no longer the size it had, or could not be read
    Stopped,      // the block callback asked to stop (cancel)
  };

  // Writes on the connection; false when it failed.
  using Send = std::function<bool(const char* data, std::size_t length)>;
  // Each block's text before it is sent (the bytes that will go out, which
  // the callback may change in place) and the raw bytes it holds; false stops.
  using Block = std::function<bool(char* text, std::size_t length, std::size_t rawBytes)>;

  // Sends head, the Base64 of size bytes of fd from start, and tail.
  // fileSize is what the file measured when its upload began: a file that
  // grew or shrank since fails rather than send bytes that do not match the
  // announced length or the index.
  static Result Stream(int fd, std::int64_t start, std::int64_t size, std::int64_t fileSize, std::string_view head,
                       std::string_view tail, const Send& send, const Block& block);
};

// The current size of an open file; -1 when it cannot be read.
std::int64_t OpenFileSize(int fd);

}  // namespace mirvanel
