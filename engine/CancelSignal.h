// The stop request of a background job: an atomic flag that also wakes every
// wait in progress, so a cancelled job never sleeps out a retry pause.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace mirvanel {

class CancelSignal {
public:
  CancelSignal() = default;
  CancelSignal(const CancelSignal&) = delete;
  CancelSignal& operator=(const CancelSignal&) = delete;

  bool IsSet() const noexcept { return flag_.load(std::memory_order_acquire); }
  // Sets the flag and wakes every SleepFor in progress.
  void Set();
  // Sleeps up to ms milliseconds; false when the signal was set before or
  // during the sleep.
  bool SleepFor(std::int64_t ms);

private:
  std::atomic<bool> flag_{false};
  std::mutex mutex_;
  std::condition_variable cv_;
};

}  // namespace mirvanel
