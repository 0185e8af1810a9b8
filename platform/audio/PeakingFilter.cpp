/*
 * Works out peaking biquad coefficients from gain, centre and bandwidth, then filters each channel
 * in transposed direct form II. Fit checks and clamps the parameters. configure sets coefficients
 * or bypass, and process applies them in place.
 */
#include "platform/audio/PeakingFilter.h"

#include <cmath>

namespace mirvanel {

float PeakingFilter::DefaultCenter(int band) {
  // The equaliser dialog's band labels: 60, 170, 310, 600, 1k, 3k, 6k, 12k, 14k, 16k.
  static constexpr float kCenters[] = {60, 170, 310, 600, 1000, 3000, 6000, 12000, 14000, 16000};
  // A band outside 0..9 falls back to 1 kHz.
  return band >= 0 && band < 10 ? kCenters[band] : 1000.0f;
}

bool PeakingFilter::Fit(AudioEqParams* p, double rate) {
  // The negated comparisons also reject NaN.
  if (!(p->center > 0) || !(p->bandwidth >= 1 && p->bandwidth <= 36) || !(p->gain >= -15 && p->gain <= 15)) {
    return false;
  }
  // At 44100 Hz the limit is 19845 Hz, so a centre of 20000 is lowered to it.
  float limit = static_cast<float>(kMaxCenterFraction * rate);
  if (p->center > limit) p->center = limit;
  return true;
}

void PeakingFilter::configure(const AudioEqParams& p, double rate) {
  bool wasBypassed = bypass_;
  bypass_ = p.gain == 0.0f;
  if (bypass_) return;
  // The usual peaking form with the bandwidth in octaves.
  double a = std::pow(10.0, p.gain / 40.0);
  double w0 = 2 * M_PI * p.center / rate;
  double octaves = p.bandwidth / 12.0;
  double alpha = std::sin(w0) * std::sinh(std::log(2.0) / 2 * octaves * w0 / std::sin(w0));
  double a0 = 1 + alpha / a;
  b0_ = (1 + alpha * a) / a0;
  b1_ = -2 * std::cos(w0) / a0;
  b2_ = (1 - alpha * a) / a0;
  // In the peaking form both use -2cos(w0)/a0.
  a1_ = b1_;
  a2_ = (1 - alpha / a) / a0;
  // History is cleared only when leaving bypass. A retune while active keeps it, so the filter
  // carries on rather than restarting.
  if (wasBypassed) z1_[0] = z1_[1] = z2_[0] = z2_[1] = 0;
}

void PeakingFilter::process(float* samples, size_t frames, int channels) {
  if (bypass_) return;
  for (size_t f = 0; f < frames; ++f) {
    // Only two channels have state, so any further channel passes unchanged.
    for (int c = 0; c < channels && c < 2; ++c) {
      float& s = samples[f * static_cast<size_t>(channels) + static_cast<size_t>(c)];
      double x = s;
      double y = b0_ * x + z1_[c];
      z1_[c] = b1_ * x - a1_ * y + z2_[c];
      z2_[c] = b2_ * x - a2_ * y;
      s = static_cast<float>(y);
    }
  }
}

}  // namespace mirvanel
