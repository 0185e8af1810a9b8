// A clock whose sleeps take no time: each sleep is recorded and moves the
// clock on, so waits of seconds run in microseconds and can be counted.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "engine/CancelSignal.h"
#include "engine/TransferClock.h"

namespace mirvanel::test {

class FakeClock final : public TransferClock {
public:
  std::int64_t NowMs() override {
    std::lock_guard lock(mutex_);
    now_ += step_;
    return now_;
  }
  void Sleep(std::int64_t ms, CancelSignal* cancel) override {
    std::lock_guard lock(mutex_);
    sleeps_.push_back(ms);
    if (!cancel || !cancel->IsSet()) now_ += ms;
  }
  void Advance(std::int64_t ms) {
    std::lock_guard lock(mutex_);
    now_ += ms;
  }
  // Every reading of the clock moves it on by ms (a steady stream of time).
  void SetStep(std::int64_t ms) {
    std::lock_guard lock(mutex_);
    step_ = ms;
  }
  std::vector<std::int64_t> Sleeps() const {
    std::lock_guard lock(mutex_);
    return sleeps_;
  }

private:
  mutable std::mutex mutex_;
  std::int64_t now_ = 1000000;
  std::int64_t step_ = 0;
  std::vector<std::int64_t> sleeps_;
};

}  // namespace mirvanel::test
