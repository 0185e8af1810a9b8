/*
 * Keeps the last delivered change and at most one held repeat; the caller's timer uses deadline
 * and takeDue to deliver it.
 */
#include "platform/shell/DuplicateFilter.h"

namespace mirvanel {

bool DuplicateFilter::offer(const ShellChange& change, std::int64_t nowMs) {
  // With window 1000 and a delivery at 0, a repeat at 300 is held until 1000. Changes with an
  // empty first path are never held.
  if (last_ && !change.path1.empty() && last_->kind == change.kind && last_->path1 == change.path1 &&
      nowMs - lastMs_ < window_) {
    held_ = change;
    heldDue_ = lastMs_ + window_;
    return false;
  }
  // A matching change delivered after the window replaces the held one.
  if (held_ && held_->kind == change.kind && held_->path1 == change.path1) held_.reset();
  last_ = change;
  lastMs_ = nowMs;
  return true;
}

std::optional<std::int64_t> DuplicateFilter::deadline() const {
  if (!held_) return std::nullopt;
  return heldDue_;
}

std::optional<ShellChange> DuplicateFilter::takeDue(std::int64_t nowMs) {
  if (!held_ || nowMs < heldDue_) return std::nullopt;
  std::optional<ShellChange> out = std::move(held_);
  held_.reset();
  last_ = out;
  lastMs_ = nowMs;
  return out;
}

}  // namespace mirvanel
