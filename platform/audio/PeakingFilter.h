// One equaliser band: a peaking biquad (gain at the centre exactly as set,
// falling to 0 dB away from it). A band at 0 dB is left out altogether so
// that a flat equaliser changes no sample.
#pragma once

#include <cstddef>

#include "platform/audio/AudioLibrary.h"

namespace mirvanel {

class PeakingFilter {
public:
  static constexpr float kMaxCenterFraction = 0.45f;  // of the sample rate

  // Centre frequency of the k-th band (0-based) of a new channel, and the
  // bandwidth every band starts with.
  static float DefaultCenter(int band);
  static constexpr float kDefaultBandwidth = 12.0f;

  // Fits the parameters to the rate (centre below kMaxCenterFraction x rate);
  // false when they are out of range.
  static bool Fit(AudioEqParams* params, double rate);

  void configure(const AudioEqParams& params, double rate);
  // In place, interleaved, up to two channels.
  void process(float* samples, size_t frames, int channels);

private:
  bool bypass_ = true;
  double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
  double z1_[2] = {0, 0};
  double z2_[2] = {0, 0};
};

}  // namespace mirvanel
