// Folds repeated reports of one change. A report equal to the last delivered
// one (same kind and first path) within the window is held back; when the
// window closes the newest held report is delivered once, so the last state of
// a burst is never lost. Times are milliseconds from any steady clock.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/shell/ShellChange.h"

namespace mirvanel {

class DuplicateFilter {
public:
  explicit DuplicateFilter(std::int64_t windowMs = 1000) : window_(windowMs) {}

  // Whether the change is to be delivered now.
  bool offer(const ShellChange& change, std::int64_t nowMs);
  // When the held report falls due, if one is held.
  std::optional<std::int64_t> deadline() const;
  // The held report once due; it then counts as delivered at nowMs.
  std::optional<ShellChange> takeDue(std::int64_t nowMs);

private:
  std::int64_t window_;
  std::optional<ShellChange> last_;
  std::int64_t lastMs_ = 0;
  std::optional<ShellChange> held_;
  std::int64_t heldDue_ = 0;
};

}  // namespace mirvanel
