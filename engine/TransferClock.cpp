/*
 * Supplies the real time source: steady-clock milliseconds, and sleeps that a CancelSignal can cut
 * short.
 */
#include "engine/TransferClock.h"

#include <chrono>
#include <thread>

#include "engine/CancelSignal.h"

namespace mirvanel {

namespace {

class SteadyClock final : public TransferClock {
public:
  std::int64_t NowMs() override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  void Sleep(std::int64_t ms, CancelSignal* cancel) override {
    // Zero or negative waits return at once without touching the signal.
    if (ms <= 0) return;
    if (cancel)
      cancel->SleepFor(ms);
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
};

}  // namespace

std::shared_ptr<TransferClock> TransferClock::Steady() {
  // A function-local static, made once on first call; every caller shares that one instance.
  static const std::shared_ptr<TransferClock> clock = std::make_shared<SteadyClock>();
  return clock;
}

}  // namespace mirvanel
