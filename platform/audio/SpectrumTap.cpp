#include "platform/audio/SpectrumTap.h"

#include <fftw3.h>

#include <cmath>
#include <memory>

namespace mirvanel {

namespace {

// FFTW's planner is not thread-safe; one plan is made under this lock and
// then run with fresh arrays, which is.
std::mutex gPlanMutex;
fftwf_plan gPlan = nullptr;

fftwf_plan Plan() {
  std::lock_guard<std::mutex> lock(gPlanMutex);
  if (!gPlan) {
    float* in = fftwf_alloc_real(SpectrumTap::kPoints);
    fftwf_complex* out = fftwf_alloc_complex(SpectrumTap::kBins + 1);
    if (in && out) gPlan = fftwf_plan_dft_r2c_1d(SpectrumTap::kPoints, in, out, FFTW_ESTIMATE);
    fftwf_free(in);
    fftwf_free(out);
  }
  return gPlan;
}

// The plan goes when the library is unloaded (its engine, made later, is
// gone by then), so a loader that lets the library go leaves nothing behind.
struct PlanRelease {
  ~PlanRelease() {
    std::lock_guard<std::mutex> lock(gPlanMutex);
    if (gPlan) fftwf_destroy_plan(gPlan);
    gPlan = nullptr;
  }
} gPlanRelease;

struct FftwFree {
  void operator()(void* p) const { fftwf_free(p); }
};

}  // namespace

void SpectrumTap::push(const float* samples, size_t frames, int channels) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (size_t f = 0; f < frames; ++f) {
    float sum = 0;
    for (int c = 0; c < channels; ++c) sum += samples[f * static_cast<size_t>(channels) + static_cast<size_t>(c)];
    ring_[next_] = sum / static_cast<float>(channels);
    next_ = (next_ + 1) % kPoints;
  }
}

void SpectrumTap::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (float& v : ring_) v = 0;
  next_ = 0;
}

bool SpectrumTap::magnitudes(float* out) {
  fftwf_plan plan = Plan();
  if (!plan) return false;
  std::unique_ptr<float, FftwFree> in(fftwf_alloc_real(kPoints));
  std::unique_ptr<fftwf_complex, FftwFree> spectrum(fftwf_alloc_complex(kBins + 1));
  if (!in || !spectrum) return false;
  double windowSum = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = 0; i < kPoints; ++i) {
      double w = 0.5 - 0.5 * std::cos(2 * M_PI * static_cast<double>(i) / kPoints);
      windowSum += w;
      in.get()[i] = static_cast<float>(ring_[(next_ + i) % kPoints] * w);
    }
  }
  fftwf_execute_dft_r2c(plan, in.get(), spectrum.get());
  // A sine of amplitude A gives A x (window sum) / 2 in its bin.
  double scale = 2.0 / windowSum;
  for (size_t k = 0; k < kBins; ++k) {
    double re = spectrum.get()[k][0];
    double im = spectrum.get()[k][1];
    out[k] = static_cast<float>(std::sqrt(re * re + im * im) * scale);
  }
  return true;
}

}  // namespace mirvanel
