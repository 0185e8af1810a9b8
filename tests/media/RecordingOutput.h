// An output factory for the sound library that keeps every sample played,
// either as fast as the decoder goes or at the real rate.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/audio/AudioOutputFactory.h"

namespace mirvanel::test {

class RecordingOutputs final : public AudioOutputFactory {
public:
  explicit RecordingOutputs(bool paced) : paced_(paced) {}

  bool available() noexcept override { return true; }
  std::unique_ptr<AudioOutput> open(std::uint32_t rate, int channels) noexcept override;

  std::vector<std::int16_t> Samples() const;
  std::uint32_t Rate() const { return rate_; }
  int Channels() const { return channels_; }
  std::int64_t Frames() const { return frames_.load(); }
  int Opened() const { return opened_.load(); }
  void Clear();

  void Append(const std::int16_t* samples, std::size_t count);

private:
  const bool paced_;
  mutable std::mutex mutex_;
  std::vector<std::int16_t> samples_;
  std::atomic<std::uint32_t> rate_{0};
  std::atomic<int> channels_{0};
  std::atomic<std::int64_t> frames_{0};
  std::atomic<int> opened_{0};
};

}  // namespace mirvanel::test
