// A transfer speed limit in MiB per second. The throttle divides by it, so a
// limit of 0 or less is never stored, whoever sets it: it counts as 3.
#pragma once

#include <atomic>
#include <cstdint>

namespace mirvanel {

class ThrottleLimit {
public:
  static constexpr std::int32_t kFallback = 3;

  ThrottleLimit() = default;
  ThrottleLimit(const ThrottleLimit&) = delete;
  ThrottleLimit& operator=(const ThrottleLimit&) = delete;

  std::int32_t load() const { return value_.load(std::memory_order_relaxed); }
  void store(std::int32_t v) { value_.store(v > 0 ? v : kFallback, std::memory_order_relaxed); }

  operator std::int32_t() const { return load(); }
  ThrottleLimit& operator=(std::int32_t v) {
    store(v);
    return *this;
  }

private:
  std::atomic<std::int32_t> value_{kFallback};
};

}  // namespace mirvanel
