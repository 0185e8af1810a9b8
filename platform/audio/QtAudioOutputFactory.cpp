/*
 * Gives Qt Multimedia output when a Qt application and a default output device exist, turning
 * every failure into a null output.
 */
#include "platform/audio/QtAudioOutputFactory.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QMediaDevices>

#include "platform/audio/QtAudioOutput.h"

namespace mirvanel {

bool QtAudioOutputFactory::available() noexcept {
  // QMediaDevices is not asked without an application instance.
  if (!QCoreApplication::instance()) return false;
  return !QMediaDevices::defaultAudioOutput().isNull();
}

std::unique_ptr<AudioOutput> QtAudioOutputFactory::open(uint32_t rate, int channels) noexcept {
  if (!available()) return nullptr;
  try {
    auto output = std::make_unique<QtAudioOutput>();
    if (!output->start(rate, channels)) return nullptr;
    return output;
  } catch (...) {
    return nullptr;
  }
}

}  // namespace mirvanel
