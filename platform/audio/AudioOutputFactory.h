// Makes the output of each channel that starts playing.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/audio/AudioOutput.h"

namespace mirvanel {

class AudioOutputFactory {
public:
  // Whether there is a device to play on; Init fails without one.
  virtual bool available() noexcept = 0;
  virtual std::unique_ptr<AudioOutput> open(uint32_t rate, int channels) noexcept = 0;

protected:
  ~AudioOutputFactory() = default;
};

}  // namespace mirvanel
