/*
 * Plays into nothing: write sleeps until the wall clock has caught up with the frames written
 * since the clock was last restarted.
 */
#include "platform/audio/NullAudioOutput.h"

#include <thread>

namespace mirvanel {

NullAudioOutput::NullAudioOutput(uint32_t rate) : rate_(rate ? rate : 44100) { restartClock(); }

void NullAudioOutput::restartClock() {
  start_ = std::chrono::steady_clock::now();
  frames_ = 0;
}

bool NullAudioOutput::write(const int16_t*, size_t frames) {
  frames_ += static_cast<int64_t>(frames);
  // At 44100 Hz, 88200 frames written sleep until start_ plus 2 s.
  std::this_thread::sleep_until(start_ + std::chrono::microseconds(frames_ * 1000000 / rate_));
  return true;
}

}  // namespace mirvanel
