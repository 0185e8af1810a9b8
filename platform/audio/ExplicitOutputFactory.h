// The outputs chosen on purpose rather than found: the null output (paced by
// the clock) and the WAV-file output (as fast as the decoder goes). Both are
// always available.
#pragma once

#include <string>

#include "platform/audio/AudioOutputFactory.h"

namespace mirvanel {

class ExplicitOutputFactory final : public AudioOutputFactory {
public:
  // "null" or "wav:<path>"; nullptr for anything else.
  static std::unique_ptr<ExplicitOutputFactory> FromChoice(const std::string& choice);

  ExplicitOutputFactory() = default;                     // the null output
  explicit ExplicitOutputFactory(std::string wavPath);  // every stream writes this file

  bool available() noexcept override { return true; }
  std::unique_ptr<AudioOutput> open(uint32_t rate, int channels) noexcept override;

private:
  std::string wavPath_;
};

}  // namespace mirvanel
