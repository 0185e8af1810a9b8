// Keeps the last 1024 samples a channel played (channels mixed) and turns
// them into 512 magnitudes on request: Hann window, scaled so that a
// full-scale sine gives about 1.0 in its bin.
#pragma once

#include <cstddef>
#include <mutex>

namespace mirvanel {

class SpectrumTap {
public:
  static constexpr size_t kPoints = 1024;
  static constexpr size_t kBins = kPoints / 2;

  void push(const float* samples, size_t frames, int channels);
  void clear();
  // Fills out[0..kBins). false when the transform could not be set up.
  bool magnitudes(float* out);

private:
  std::mutex mutex_;
  float ring_[kPoints] = {};
  size_t next_ = 0;
};

}  // namespace mirvanel
