// Back and forward history of folders. Adding behind the current position
// drops everything after it, as a browser's history does.
#pragma once

#include <vector>

#include "platform/shell/ShellId.h"

namespace mirvanel {

class TPidlHistory {
public:
  void Add(const ShellId& id);
  void Delete(int index);
  void Forward(int steps);
  void Back(int steps);

  int Count() const { return static_cast<int>(entries_.size()); }
  int Position() const { return position_; }
  const ShellId& Entry(int index) const { return entries_.at(static_cast<size_t>(index)); }
  const ShellId* Current() const;

private:
  std::vector<ShellId> entries_;
  int position_ = -1;
};

}  // namespace mirvanel
