// An item's place in the namespace: a list of byte segments from the Desktop
// down. File names are kept as raw bytes so a name that is not valid UTF-8 is
// still reachable. Segments containing "/" are virtual (a file name never holds
// one): "home/" and "computer/" under the Desktop, a mount point under Computer.
#pragma once

#include <string>
#include <vector>

namespace mirvanel {

struct ShellId {
  std::vector<std::string> items;

  static constexpr const char* kHome = "home/";
  static constexpr const char* kComputer = "computer/";

  static ShellId Desktop() { return {}; }
  static ShellId Home() { return {{kHome}}; }
  static ShellId Computer() { return {{kComputer}}; }

  bool isDesktop() const { return items.empty(); }
  bool isComputer() const { return items.size() == 1 && items[0] == kComputer; }
  ShellId child(const std::string& segment) const;
  ShellId parent() const;
  const std::string& last() const;  // empty for the Desktop
  // Whether this id lies strictly below other.
  bool isBelow(const ShellId& other) const;

  friend bool operator==(const ShellId&, const ShellId&) = default;
};

}  // namespace mirvanel
