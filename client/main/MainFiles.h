// The main window's small files (config.ini, recent.dat, folder.dat): lists
// of lines written whole, so a crash never leaves half a file, and a file that
// exists but cannot be read is never replaced by an empty one.
#pragma once

#include <string>

#include <QStringList>

namespace mirvanel {

// True when the file is missing or can be opened for reading.
bool FileReadableOrMissing(const std::string& path);

// One entry per line (CR LF or LF). A missing file gives an empty list and
// true; an unreadable one leaves lines empty and gives false.
bool LoadLines(const std::string& path, QStringList& lines);

// Writes the lines (LF after each) to a temporary file beside path and
// renames it over path. False (and path untouched) on any failure.
bool SaveLines(const std::string& path, const QStringList& lines);

// The seed cache: the temporary seeds previews write, DataFolder() + "/seed".
std::string SeedCacheFolder();
// Deletes the program's own temporary seeds there (".mirvanel" files); the
// folder may hold anything the user put there.
void EmptySeedCache();

}  // namespace mirvanel
