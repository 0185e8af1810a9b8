#include "platform/audio/SourceReader.h"

namespace mirvanel {

int64_t SourceReader::read(void* buffer, size_t count) {
  if (count == 0) return 0;
  for (;;) {
    int64_t n = source_.read(buffer, count);
    if (n != AudioSource::kNotYet) {
      control_.setStalled(false);
      if (n < 0) return -1;
      position_ += n;
      return n;
    }
    // Waiting is never the end of the stream: only the source says when it ends.
    control_.setStalled(true);
    if (!control_.keepWaiting()) {
      brokenOff_ = true;
      return -1;
    }
  }
}

bool SourceReader::seek(int64_t offset) {
  if (offset < 0 || !source_.seek(offset)) return false;
  position_ = offset;
  return true;
}

}  // namespace mirvanel
