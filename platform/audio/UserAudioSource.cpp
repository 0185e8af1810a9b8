#include "platform/audio/UserAudioSource.h"

namespace mirvanel {

bool UserAudioSource::open() {
  int64_t size = proc_(kAudioFileLength, 0, nullptr, user_);
  size_ = size > 0 ? size : -1;
  return true;
}

int64_t UserAudioSource::read(void* buffer, size_t count) {
  int64_t n = proc_(kAudioFileRead, static_cast<int64_t>(count), buffer, user_);
  if (n == -1) return kNotYet;
  if (n < 0) return kFailed;
  // A callback that claims more than it was asked for is not believed.
  return n > static_cast<int64_t>(count) ? static_cast<int64_t>(count) : n;
}

bool UserAudioSource::seek(int64_t offset) { return proc_(kAudioFileSeek, offset, nullptr, user_) == 1; }

void UserAudioSource::close() {
  if (closed_) return;
  closed_ = true;
  proc_(kAudioFileClose, 0, nullptr, user_);
}

}  // namespace mirvanel
