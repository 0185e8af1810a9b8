// The path box's history in folder.dat: one path per line, most recent
// first, kept as bytes so a folder whose name is not UTF-8 comes back exactly.
#pragma once

#include <string>

#include <QByteArray>
#include <QList>

namespace mirvanel {

// The newest paths kept in the file; older ones fall off at saving.
inline constexpr int kFolderHistoryMax = 50;

// A missing file gives an empty list and true; one that exists but cannot be
// read gives false, so it is never replaced by an empty one.
bool LoadFolderHistory(const std::string& file, QList<QByteArray>& paths);

// Writes the first kFolderHistoryMax paths to a temporary file beside file and
// renames it over file. False (and file untouched) on any failure.
bool SaveFolderHistory(const std::string& file, const QList<QByteArray>& paths);

// Whether two paths name the same history entry: letter case is ignored
// (Unicode when both are UTF-8, ASCII otherwise).
bool SameHistoryPath(const QByteArray& a, const QByteArray& b);

}  // namespace mirvanel
