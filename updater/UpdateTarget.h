// Where a file line of the update list may write: inside the program folder only.
#pragma once

#include <string>
#include <string_view>

namespace mirvanel::updater {

struct UpdateTarget {
  bool ok = false;
  std::string path;    // absolute, normalised
  std::string reason;  // why the line is refused, when not ok
};

// Expands the folder field (with "/" already in place of "\") and appends the
// name. "{UPDATEPATH}" stands for the program folder; a folder without a
// placeholder is relative to it. The system folders of the other platform
// ("{sys}", "{win}", "{program}") and absolute folders are refused, as is any
// ".." component and any path whose existing part leaves the program folder
// through a symbolic link.
UpdateTarget ResolveUpdateTarget(std::string_view folder, std::string_view name,
                                 const std::string& programFolder);

// True when path lies below folder, compared component by component.
bool IsInsideFolder(const std::string& path, const std::string& folder);

}  // namespace mirvanel::updater
