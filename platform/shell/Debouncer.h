// Waits for a quiet spell after the last trigger, but never longer than maxWait
// after the first one, so a folder that keeps changing is still synchronised.
#pragma once

#include <cstdint>
#include <optional>

namespace mirvanel {

class Debouncer {
public:
  Debouncer(std::int64_t quietMs, std::int64_t maxWaitMs) : quiet_(quietMs), maxWait_(maxWaitMs) {}

  void setQuiet(std::int64_t quietMs) { quiet_ = quietMs; }
  std::int64_t quiet() const { return quiet_; }
  void trigger(std::int64_t nowMs);
  std::optional<std::int64_t> deadline() const;
  bool pending() const { return pending_; }
  // True (and the debouncer idle again) once the deadline has passed.
  bool takeDue(std::int64_t nowMs);
  void cancel() { pending_ = false; }

private:
  std::int64_t quiet_;
  std::int64_t maxWait_;
  bool pending_ = false;
  std::int64_t first_ = 0;
  std::int64_t last_ = 0;
};

}  // namespace mirvanel
