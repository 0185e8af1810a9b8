// The one export of libmirvanel_audio.so: the library object, created on first
// call with the output the environment chooses.
//   MIRVANEL_AUDIO_OUTPUT unset or "server": the sound server (Qt Multimedia)
//   "null": the null output; "wav:<path>": every stream writes that WAV file
// Anything else, or a build without the sound server, leaves no device, so
// Init fails rather than playing silently.
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/audio/AudioEngine.h"
#include "platform/audio/ExplicitOutputFactory.h"
#ifdef MIRVANEL_AUDIO_WITH_QT
#include "platform/audio/QtAudioOutputFactory.h"
#endif

namespace mirvanel {
namespace {

std::unique_ptr<AudioOutputFactory, void (*)(AudioOutputFactory*)> ChosenOutputs() {
  const char* value = std::getenv("MIRVANEL_AUDIO_OUTPUT");
  std::string choice = value ? value : "";
  if (choice.empty() || choice == "server") {
#ifdef MIRVANEL_AUDIO_WITH_QT
    return {new QtAudioOutputFactory, [](AudioOutputFactory* f) { delete static_cast<QtAudioOutputFactory*>(f); }};
#else
    return {nullptr, [](AudioOutputFactory*) {}};
#endif
  }
  return {ExplicitOutputFactory::FromChoice(choice).release(),
          [](AudioOutputFactory* f) { delete static_cast<ExplicitOutputFactory*>(f); }};
}

}  // namespace
}  // namespace mirvanel

extern "C" __attribute__((visibility("default"))) mirvanel::AudioLibrary* mirvanel_audio_library() {
  static auto outputs = mirvanel::ChosenOutputs();
  static mirvanel::AudioEngine engine(outputs.get());
  return &engine;
}
