/*
 * Path-like operations on segment lists: child appends, parent drops the last segment (the Desktop
 * stays the Desktop), and isBelow compares prefixes.
 */
#include "platform/shell/ShellId.h"

namespace mirvanel {

ShellId ShellId::child(const std::string& segment) const {
  ShellId id = *this;
  id.items.push_back(segment);
  return id;
}

ShellId ShellId::parent() const {
  ShellId id = *this;
  if (!id.items.empty()) id.items.pop_back();
  return id;
}

const std::string& ShellId::last() const {
  static const std::string empty;
  // A static keeps the returned reference valid for an id with no segments.
  return items.empty() ? empty : items.back();
}

bool ShellId::isBelow(const ShellId& other) const {
  // An equal id is not below itself, and nothing is below a longer id.
  if (items.size() <= other.items.size()) return false;
  for (size_t i = 0; i < other.items.size(); ++i)
    if (items[i] != other.items[i]) return false;
  return true;
}

}  // namespace mirvanel
