// Writes what a channel plays into a 16-bit PCM WAV file, as fast as it comes;
// the header's sizes are filled in when the output closes.
#pragma once

#include <cstdio>
#include <string>

#include "platform/audio/AudioOutput.h"

namespace mirvanel {

class WavFileOutput : public AudioOutput {
public:
  WavFileOutput(const std::string& path, uint32_t rate, int channels);
  ~WavFileOutput() override;
  WavFileOutput(const WavFileOutput&) = delete;
  WavFileOutput& operator=(const WavFileOutput&) = delete;

  bool isOpen() const { return file_ != nullptr; }
  bool write(const int16_t* samples, size_t frames) override;
  int64_t pendingFrames() override { return 0; }
  void pause() override {}
  void resume() override {}
  void flush() override {}

private:
  void writeHeader();

  FILE* file_ = nullptr;
  uint32_t rate_;
  int channels_;
  uint64_t dataBytes_ = 0;
};

}  // namespace mirvanel
