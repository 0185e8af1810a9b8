/*
 * Turns a choice string into a factory and opens its outputs. An empty wavPath_ gives the null
 * output, paced at the stream's rate; otherwise each open writes a WAV file at that path.
 */
#include "platform/audio/ExplicitOutputFactory.h"

#include "platform/audio/NullAudioOutput.h"
#include "platform/audio/WavFileOutput.h"

namespace mirvanel {

std::unique_ptr<ExplicitOutputFactory> ExplicitOutputFactory::FromChoice(const std::string& choice) {
  if (choice == "null") return std::make_unique<ExplicitOutputFactory>();
  // rfind at position 0 is a prefix test, and "wav:" with nothing after it gives nullptr.
  if (choice.rfind("wav:", 0) == 0 && choice.size() > 4) return std::make_unique<ExplicitOutputFactory>(choice.substr(4));
  return nullptr;
}

ExplicitOutputFactory::ExplicitOutputFactory(std::string wavPath) : wavPath_(std::move(wavPath)) {}

std::unique_ptr<AudioOutput> ExplicitOutputFactory::open(uint32_t rate, int channels) noexcept {
  try {
    if (wavPath_.empty()) return std::make_unique<NullAudioOutput>(rate);
    auto wav = std::make_unique<WavFileOutput>(wavPath_, rate, channels);
    if (!wav->isOpen()) return nullptr;
    return wav;
  } catch (...) {
    return nullptr;
  }
}

}  // namespace mirvanel
