#include "plugin/media/windows/MagnifyCursor.h"

#include <QPixmap>

namespace mirvanel::fennimo {

QCursor MagnifyCursor() {
  // Loaded from the plug-in's resources once; the hot spot is the lens centre.
  static const QCursor cursor(QPixmap(":/fennimo/magnify.png"), 12, 12);
  return cursor;
}

}  // namespace mirvanel::fennimo
