/*
 * Writes a 44-byte PCM WAV header at once, appends 16-bit little-endian samples, and rewrites the
 * header with the byte count when destroyed. The header is rewritten in place, so the samples
 * never move.
 */
#include "platform/audio/WavFileOutput.h"

#include <algorithm>
#include <cstring>

namespace mirvanel {

namespace {

// Little-endian whatever the host order.
void Put16(unsigned char* p, uint32_t v) {
  p[0] = v & 0xff;
  p[1] = (v >> 8) & 0xff;
}
void Put32(unsigned char* p, uint32_t v) {
  Put16(p, v & 0xffff);
  Put16(p + 2, v >> 16);
}

}  // namespace

WavFileOutput::WavFileOutput(const std::string& path, uint32_t rate, int channels)
    : rate_(rate), channels_(channels) {
  file_ = std::fopen(path.c_str(), "wb");
  if (file_) writeHeader();
}

WavFileOutput::~WavFileOutput() {
  if (!file_) return;
  writeHeader();
  std::fclose(file_);
}

void WavFileOutput::writeHeader() {
  // Sizes above 4 GB cannot be told in a WAV header; they are cut to the maximum.
  uint32_t data = dataBytes_ > 0xffffffffull - 36 ? 0xffffffffu - 36 : static_cast<uint32_t>(dataBytes_);
  unsigned char h[44];
  std::memcpy(h, "RIFF", 4);
  Put32(h + 4, 36 + data);
  std::memcpy(h + 8, "WAVEfmt ", 8);
  Put32(h + 16, 16);
  Put16(h + 20, 1);
  Put16(h + 22, static_cast<uint32_t>(channels_));
  Put32(h + 24, rate_);
  // Bytes per second: 44100 Hz stereo gives 176400.
  Put32(h + 28, rate_ * static_cast<uint32_t>(channels_) * 2);
  Put16(h + 32, static_cast<uint32_t>(channels_) * 2);
  Put16(h + 34, 16);
  std::memcpy(h + 36, "data", 4);
  Put32(h + 40, data);
  std::fseek(file_, 0, SEEK_SET);
  std::fwrite(h, 1, sizeof h, file_);
  // Back to the end so that later samples are appended after the header.
  std::fseek(file_, 0, SEEK_END);
}

bool WavFileOutput::write(const int16_t* samples, size_t frames) {
  if (!file_) return false;
  size_t count = frames * static_cast<size_t>(channels_);
  unsigned char buf[4096];
  size_t done = 0;
  while (done < count) {
    // Up to 2048 samples per 4096-byte chunk.
    size_t n = std::min(count - done, sizeof buf / 2);
    for (size_t i = 0; i < n; ++i) Put16(buf + 2 * i, static_cast<uint16_t>(samples[done + i]));
    if (std::fwrite(buf, 2, n, file_) != n) return false;
    done += n;
  }
  // Counted only once every chunk has been written.
  dataBytes_ += count * 2;
  return true;
}

}  // namespace mirvanel
