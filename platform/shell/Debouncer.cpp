/*
 * The deadline is the earlier of last trigger plus quiet and first trigger plus maxWait: with
 * quiet 200, maxWait 1000 and triggers at 0 and 900, it is 1000.
 */
#include "platform/shell/Debouncer.h"

#include <algorithm>

namespace mirvanel {

void Debouncer::trigger(std::int64_t nowMs) {
  if (!pending_) first_ = nowMs;
  pending_ = true;
  last_ = nowMs;
}

std::optional<std::int64_t> Debouncer::deadline() const {
  if (!pending_) return std::nullopt;
  return std::min(last_ + quiet_, first_ + maxWait_);
}

bool Debouncer::takeDue(std::int64_t nowMs) {
  if (!pending_ || nowMs < *deadline()) return false;
  pending_ = false;
  return true;
}

}  // namespace mirvanel
