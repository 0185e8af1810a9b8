// Files on the clipboard as text/uri-list, with the cut markers desktops use
// ("x-special/gnome-copied-files" and "application/x-kde-cutselection"), so a
// cut here pastes as a move in a file manager and the other way round. URIs
// are built from the path bytes, so names that are not UTF-8 survive.
#pragma once

#include <QByteArray>
#include <string>
#include <vector>

class QMimeData;

namespace mirvanel::ShellClipboard {

QByteArray FileUri(const std::string& path);
std::string PathFromUri(const QByteArray& uri);  // empty when not a local file
QMimeData* MakeMimeData(const std::vector<std::string>& paths, bool cut);
std::vector<std::string> PathsOf(const QMimeData* data, bool* cut);

void Put(const std::vector<std::string>& paths, bool cut);
std::vector<std::string> Take(bool* cut);

}  // namespace mirvanel::ShellClipboard
