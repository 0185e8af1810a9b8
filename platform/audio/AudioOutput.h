// Where a channel's samples go: the sound server, a null output paced by the
// clock, or a WAV file. One output per playing channel.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mirvanel {

class AudioOutput {
public:
  virtual ~AudioOutput() = default;
  // Interleaved 16-bit samples; blocks while the output is full. false when
  // the output has failed for good.
  virtual bool write(const int16_t* samples, size_t frames) = 0;
  // Frames written but not yet heard.
  virtual int64_t pendingFrames() = 0;
  virtual void pause() = 0;
  virtual void resume() = 0;
  // Drops what was written but not heard (a seek or a stop).
  virtual void flush() = 0;
};

}  // namespace mirvanel
