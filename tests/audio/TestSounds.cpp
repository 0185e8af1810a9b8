/*
 * Makes and inspects audio for tests. Sine fills interleaved 16-bit frames, and WavBytes puts them
 * behind a 44-byte RIFF header. ReadWav parses that same fixed layout back from a file, and
 * EncodeMp3 runs the external lame program on a WAV already on disk. LevelDb measures the loudness
 * of channel 0 over a range of frames. WaitFor polls a condition, so tests can wait on work
 * running on other threads.
 */
#include "tests/audio/TestSounds.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

#include "tests/support/TestSupport.h"

extern char** environ;

namespace mirvanel::test {

namespace {

// Appends the low `bytes` bytes of v, least significant first. For example, v = 44100 with bytes =
// 4 appends 0x44 0xAC 0x00 0x00.
void Put(std::string& s, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// Reads a little-endian value from the highest byte down, shifting earlier bytes up. Reading those
// same four bytes gives 0xAC44, which is 44100. The caller must make sure at + bytes lies inside
// s.
uint32_t Get(const std::string& s, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<size_t>(i)]);
  return v;
}

}  // namespace

Pcm Sine(uint32_t rate, int channels, double seconds, double frequency, double amplitude) {
  Pcm pcm;
  pcm.rate = rate;
  pcm.channels = channels;
  // The frame count is truncated, so 0.5 s at 44100 Hz gives 22050 frames.
  size_t frames = static_cast<size_t>(seconds * rate);
  pcm.samples.resize(frames * static_cast<size_t>(channels));
  for (size_t f = 0; f < frames; ++f) {
    double v = amplitude * std::sin(2 * M_PI * frequency * static_cast<double>(f) / rate);
    // Clamping before rounding keeps amplitudes above 1 within int16 range. Amplitude 1 peaks at
    // 32767.
    auto s = static_cast<int16_t>(std::lrint(std::clamp(v * 32767.0, -32768.0, 32767.0)));
    // Every channel of a frame gets the same sample.
    for (int c = 0; c < channels; ++c) pcm.samples[f * static_cast<size_t>(channels) + static_cast<size_t>(c)] = s;
  }
  return pcm;
}

std::string WavBytes(const Pcm& pcm) {
  // Each sample is two bytes, so 4 stereo frames give 8 samples and 16 data bytes. The RIFF size
  // is then 36 + 16 = 52.
  uint32_t data = static_cast<uint32_t>(pcm.samples.size() * 2);
  std::string s = "RIFF";
  Put(s, 36 + data, 4);
  s += "WAVEfmt ";
  Put(s, 16, 4);
  Put(s, 1, 2);
  Put(s, static_cast<uint32_t>(pcm.channels), 2);
  Put(s, pcm.rate, 4);
  // The byte rate is rate times block align. For 44100 Hz stereo that is 176400.
  Put(s, pcm.rate * static_cast<uint32_t>(pcm.channels) * 2, 4);
  Put(s, static_cast<uint32_t>(pcm.channels) * 2, 2);
  Put(s, 16, 2);
  s += "data";
  Put(s, data, 4);
  for (int16_t v : pcm.samples) Put(s, static_cast<uint16_t>(v), 2);
  return s;
}

bool ReadWav(const std::string& path, Pcm* pcm) {
  std::string s = ReadFile(path);
  // Only the fixed 44-byte layout is accepted: RIFF, then WAVEfmt at offset 8, and 16 bits per
  // sample at offset 34.
  if (s.size() < 44 || s.compare(0, 4, "RIFF") != 0 || s.compare(8, 8, "WAVEfmt ") != 0 || Get(s, 34, 2) != 16) {
    return false;
  }
  pcm->channels = static_cast<int>(Get(s, 22, 2));
  pcm->rate = Get(s, 24, 4);
  size_t data = Get(s, 40, 4);
  // This rejects a data size that claims more bytes than the file holds after the header. An odd
  // trailing byte is dropped by the division.
  if (data > s.size() - 44) return false;
  pcm->samples.resize(data / 2);
  for (size_t i = 0; i < pcm->samples.size(); ++i) pcm->samples[i] = static_cast<int16_t>(Get(s, 44 + 2 * i, 2));
  return true;
}

bool EncodeMp3(const std::string& wavPath, const std::string& mp3Path) {
  std::vector<std::string> args = {"lame", "--quiet", "-b", "128", wavPath, mp3Path};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawnp searches PATH. A missing lame makes it fail, and the function then returns false.
  if (posix_spawnp(&pid, "lame", nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

double LevelDb(const Pcm& pcm, size_t from, size_t count) {
  double sum = 0;
  // Frames past the end of pcm are skipped but still counted in the divisor, so a short range
  // reads as partly silent.
  for (size_t f = from; f < from + count && f < pcm.frames(); ++f) {
    double v = pcm.samples[f * static_cast<size_t>(pcm.channels)] / 32768.0;
    sum += v * v;
  }
  // Mean square in dB. A full-scale sine gives about -3 dB, and the 1e-30 keeps silence finite at
  // -300 dB instead of negative infinity.
  return 10 * std::log10(sum / static_cast<double>(count) + 1e-30);
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  // The condition is always tried at least once, even with a zero limit, and then every 5 ms until
  // it holds or the limit has passed.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace mirvanel::test
