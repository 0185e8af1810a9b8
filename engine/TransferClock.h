// The time source of waits, retries, speed and throttling. Jobs take it as a
// shared object so tests hand in a clock whose sleeps take no time.
#pragma once

#include <cstdint>
#include <memory>

namespace mirvanel {

class CancelSignal;

class TransferClock {
public:
  virtual ~TransferClock() = default;
  // Milliseconds on a clock that never goes back.
  virtual std::int64_t NowMs() = 0;
  // Sleeps ms milliseconds, cut short when cancel (may be null) is set.
  virtual void Sleep(std::int64_t ms, CancelSignal* cancel) = 0;

  // The real clock (steady), shared by every job that is given no other.
  static std::shared_ptr<TransferClock> Steady();
};

}  // namespace mirvanel
