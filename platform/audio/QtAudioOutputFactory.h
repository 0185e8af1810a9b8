// The sound server's default output through Qt Multimedia. Needs a running
// QCoreApplication (the host program's); without one, or without a device,
// there is no output and Init fails.
#pragma once

#include "platform/audio/AudioOutputFactory.h"

namespace mirvanel {

class QtAudioOutputFactory final : public AudioOutputFactory {
public:
  bool available() noexcept override;
  std::unique_ptr<AudioOutput> open(uint32_t rate, int channels) noexcept override;
};

}  // namespace mirvanel
