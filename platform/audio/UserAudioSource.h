// A stream read through the caller's callbacks (AudioFileProc).
#pragma once

#include <atomic>

#include "platform/audio/AudioLibrary.h"
#include "platform/audio/AudioSource.h"

namespace mirvanel {

// Answers size from the length the callback reported at open, and makes close reach the callback
// only once.
class UserAudioSource : public AudioSource {
public:
  UserAudioSource(AudioFileProc proc, void* user) : proc_(proc), user_(user) {}

  bool open() override;
  int64_t read(void* buffer, size_t count) override;
  bool seek(int64_t offset) override;
  int64_t size() override { return size_; }
  void close() override;

private:
  // Called with an operation code, a count or offset, a buffer and user_.
  AudioFileProc proc_;
  void* user_;
  // -1 unless open got a positive length.
  std::atomic<int64_t> size_{-1};
  // Keeps the close callback from running twice.
  bool closed_ = false;
};

}  // namespace mirvanel
