/*
 * Keeps an ordered list of folder ids with a cursor that is -1 while the list is empty. Moves
 * clamp to the ends.
 */
#include "shellbrowser/TPidlHistory.h"

#include <algorithm>

namespace mirvanel {

void TPidlHistory::Add(const ShellId& id) {
  if (position_ + 1 < Count()) entries_.erase(entries_.begin() + position_ + 1, entries_.end());
  entries_.push_back(id);
  position_ = Count() - 1;
}

void TPidlHistory::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  entries_.erase(entries_.begin() + index);
  // Deleting at or before the cursor moves it back one. It never goes below 0 unless the list
  // emptied.
  if (position_ >= index) position_ = std::max(Count() == 0 ? -1 : 0, position_ - 1);
}

void TPidlHistory::Forward(int steps) {
  if (Count() == 0) return;
  position_ = std::clamp(position_ + steps, 0, Count() - 1);
}

void TPidlHistory::Back(int steps) {
  if (Count() == 0) return;
  position_ = std::clamp(position_ - steps, 0, Count() - 1);
}

const ShellId* TPidlHistory::Current() const {
  return position_ >= 0 && position_ < Count() ? &entries_[static_cast<size_t>(position_)] : nullptr;
}

}  // namespace mirvanel
