// One row of the main window's file list: a stored file (folder and search
// modes) or an entry of the opened seed (seed mode).
#pragma once

#include <string>

#include "engine/Tfilerec.h"

namespace mirvanel {

// A drag of stored files out of the file list (onto a folder node, the local
// folder frame): the data is the dragged rows' numbers, the rows themselves
// are the list's selection.
inline constexpr char kStoredFilesMime[] = "application/x-mirvanel-stored-files";

struct FileListRow {
  // Folder and search modes: the catalogue's record. Seed mode: filename,
  // size and wdate from the seed entry, the rest empty.
  Tfilerec file;
  std::string folderPath;  // search mode: the holding folder's path (the fourth column)
  int seedIndex = -1;      // seed mode: the entry's index in the opened seed
};

}  // namespace mirvanel
