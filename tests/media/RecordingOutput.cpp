/*
 * Records all audio the engine plays. The factory notes the rate and channel count of each open
 * and counts opens. Each output forwards its interleaved samples to the factory's shared buffer,
 * which a mutex guards. In paced mode each write sleeps until real time catches up with the frames
 * written.
 */
#include "tests/media/RecordingOutput.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/audio/AudioOutput.h"

namespace mirvanel::test {

namespace {

class RecordingOutput final : public AudioOutput {
public:
  RecordingOutput(RecordingOutputs& sink, std::uint32_t rate, int channels, bool paced)
      : sink_(sink), rate_(rate), channels_(channels), paced_(paced) {
    restart();
  }
  bool write(const std::int16_t* samples, std::size_t frames) override {
    sink_.Append(samples, frames * static_cast<std::size_t>(channels_));
    if (paced_) {
      played_ += static_cast<std::int64_t>(frames);
      // For example, at 44100 Hz after 22050 frames the write sleeps until 500000 µs past the
      // start. Resume and flush reset that start, so time spent paused is not made up in a rush.
      std::this_thread::sleep_until(start_ + std::chrono::microseconds(played_ * 1000000 / rate_));
    }
    return true;
  }
  // Nothing is ever buffered, so the engine always sees zero frames pending.
  std::int64_t pendingFrames() override { return 0; }
  void pause() override {}
  void resume() override { restart(); }
  void flush() override { restart(); }

private:
  void restart() {
    start_ = std::chrono::steady_clock::now();
    played_ = 0;
  }
  RecordingOutputs& sink_;
  std::uint32_t rate_;
  int channels_;
  bool paced_;
  std::chrono::steady_clock::time_point start_;
  std::int64_t played_ = 0;
};

}  // namespace

std::unique_ptr<AudioOutput> RecordingOutputs::open(std::uint32_t rate, int channels) noexcept {
  rate_ = rate;
  channels_ = channels;
  ++opened_;
  return std::make_unique<RecordingOutput>(*this, rate, channels, paced_);
}

void RecordingOutputs::Append(const std::int16_t* samples, std::size_t count) {
  std::lock_guard<std::mutex> lock(mutex_);
  samples_.insert(samples_.end(), samples, samples + count);
  // The count is in samples, since write multiplies frames by channels. The max with 1 avoids
  // dividing by zero before any open has set a channel count.
  frames_ = static_cast<std::int64_t>(samples_.size()) / std::max(channels_.load(), 1);
}

std::vector<std::int16_t> RecordingOutputs::Samples() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return samples_;
}

void RecordingOutputs::Clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  samples_.clear();
  frames_ = 0;
}

}  // namespace mirvanel::test
