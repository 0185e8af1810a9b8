// The bytes a stream decodes: a file, the caller's callbacks, or a download.
// Every call comes from the channel's own thread, except size() and
// downloaded(), which any thread may ask once open() has returned.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/audio/AudioLibrary.h"

namespace mirvanel {

class AudioSource {
public:
  static constexpr int64_t kNotYet = -1;  // no data yet; ask again later
  static constexpr int64_t kFailed = -2;

  virtual ~AudioSource() = default;
  // Called once before anything else; false when the source cannot be used.
  virtual bool open() { return true; }
  // > 0 bytes read, 0 at the end, kNotYet or kFailed.
  virtual int64_t read(void* buffer, size_t count) = 0;
  virtual bool seek(int64_t offset) = 0;
  // The total size in bytes, -1 while unknown.
  virtual int64_t size() = 0;
  // Bytes that have arrived so far.
  virtual int64_t downloaded() { return size(); }
  // Called once when the stream goes away.
  virtual void close() {}
  // Why the source gave no data, when it knows better than "not audio".
  virtual AudioError failure() { return AudioError::Ok; }
};

}  // namespace mirvanel
