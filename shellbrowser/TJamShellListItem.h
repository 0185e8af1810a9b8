// What the file list keeps per row. Rows are matched to folder entries by
// their byte name, never by the text shown.
#pragma once

#include <QPixmap>
#include <QString>

#include <cstdint>
#include <string>

namespace mirvanel {

struct TJamShellListItem {
  std::string segment;  // the entry's name in the shown folder (bytes)
  QString caption;
  bool valid = true;
  bool parentItem = false;  // the " .. " entry
  bool cut = false;         // ghosted: hidden, or cut to the clipboard
  bool isFolder = false;
  bool isHidden = false;
  bool isLink = false;
  bool isFileSystem = false;
  std::int64_t size = 0;
  std::int64_t mtime = 0;
  QString type;
  int icon = -1;
  QPixmap thumbnail;
  bool thumbnailAsked = false;
};

}  // namespace mirvanel
