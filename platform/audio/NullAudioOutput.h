// An output that hears nothing but takes samples at the real rate, so a
// channel on it plays, stalls and ends as it would on a sound card.
#pragma once

#include <chrono>

#include "platform/audio/AudioOutput.h"

namespace mirvanel {

class NullAudioOutput : public AudioOutput {
public:
  explicit NullAudioOutput(uint32_t rate);
  bool write(const int16_t* samples, size_t frames) override;
  int64_t pendingFrames() override { return 0; }
  void pause() override {}
  void resume() override { restartClock(); }
  void flush() override { restartClock(); }

private:
  void restartClock();

  uint32_t rate_;
  std::chrono::steady_clock::time_point start_;
  int64_t frames_ = 0;
};

}  // namespace mirvanel
