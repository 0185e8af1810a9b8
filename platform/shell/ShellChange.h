// One change on disk or in the mount table, as the shell controls see it.
#pragma once

#include <string>

namespace mirvanel {

enum class ShellChangeKind {
  FileCreate,
  FileDelete,
  FileRename,  // path1 the old path, path2 the new one
  FileChange,
  FolderCreate,
  FolderDelete,
  FolderRename,
  FolderUpdate,
  AttributesChange,
  DriveAdd,
  DriveRemove,
  MediaRemove,
  Unknown,
};

struct ShellChange {
  ShellChangeKind kind = ShellChangeKind::Unknown;
  std::string path1;
  std::string path2;

  friend bool operator==(const ShellChange&, const ShellChange&) = default;
};

}  // namespace mirvanel
