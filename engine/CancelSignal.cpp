#include "engine/CancelSignal.h"

#include <chrono>

namespace mirvanel {

void CancelSignal::Set() {
  {
    // Taking the lock orders the store against a sleeper that has just
    // tested the flag, so no wake-up is lost.
    std::lock_guard lock(mutex_);
    flag_.store(true, std::memory_order_release);
  }
  cv_.notify_all();
}

bool CancelSignal::SleepFor(std::int64_t ms) {
  std::unique_lock lock(mutex_);
  if (ms <= 0) return !IsSet();
  return !cv_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return IsSet(); });
}

}  // namespace mirvanel
