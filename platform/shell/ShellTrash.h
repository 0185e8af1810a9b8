// The freedesktop trash on byte paths: a name that is not valid UTF-8 can be
// trashed and restored like any other. Files go to the home trash when they
// live on its volume, else to the volume's own ".Trash-<uid>".
#pragma once

#include <string>

namespace mirvanel::ShellTrash {

struct TrashedItem {
  std::string originalPath;
  std::string trashedPath;  // the entry under <trash>/files
  std::string infoPath;     // its <trash>/info/<name>.trashinfo
};

std::string HomeTrash();  // $XDG_DATA_HOME/Trash, else ~/.local/share/Trash

// Empty text on success, else the reason; the entry is left where it was on failure.
std::string MoveToTrash(const std::string& path, TrashedItem* out);
// Puts a trashed entry back; refuses when its original place is taken.
std::string Restore(const TrashedItem& item);

std::string PercentEncodePath(const std::string& path);

}  // namespace mirvanel::ShellTrash
