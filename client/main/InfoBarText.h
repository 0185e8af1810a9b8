// What the information bar above the file list says, by list mode and login.
#pragma once

#include <QColor>
#include <QString>

namespace mirvanel {

struct InfoBarState {
  int mode = 0;  // 0 stored folder, 1 opened seed, 2 search result
  bool loggedIn = false;
  QString folderPath;  // of the selected tree node
  int itemCount = 0;
  int splitMegabytes = 0;
  QString keyword;  // the last search's words
};

struct InfoBarLine {
  QString text;
  QColor color;
};

InfoBarLine InfoBarText(const InfoBarState& state);

}  // namespace mirvanel
