// Test sounds made on the spot: sines as 16-bit WAV, MP3 through lame, and a
// reader for what the WAV output wrote.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mirvanel::test {

struct Pcm {
  uint32_t rate = 44100;
  int channels = 2;
  std::vector<int16_t> samples;  // interleaved
  size_t frames() const { return samples.size() / static_cast<size_t>(channels); }
};

Pcm Sine(uint32_t rate, int channels, double seconds, double frequency, double amplitude);
std::string WavBytes(const Pcm& pcm);
// Reads a plain 16-bit PCM WAV (a 44-byte header); false when it is not one.
bool ReadWav(const std::string& path, Pcm* pcm);
// Encodes a WAV file with lame; false when lame is missing or fails.
bool EncodeMp3(const std::string& wavPath, const std::string& mp3Path);
// RMS level in dB (full scale = 0 dB) of channel 0 over frames [from, from + count).
double LevelDb(const Pcm& pcm, size_t from, size_t count);
// Polls until the condition holds; false after the limit.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(20));

}  // namespace mirvanel::test
