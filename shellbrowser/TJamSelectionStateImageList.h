// The check-box state images, indexed by selection state: 0 unused, 1 none
// (no box), 2 checked, 3 unchecked, 4 greyed.
#pragma once

#include <QPixmap>
#include <QVector>

namespace mirvanel {

class TJamSelectionStateImageList {
public:
  explicit TJamSelectionStateImageList(int extent = 16);
  int Count() const { return images_.size(); }
  QPixmap Image(int index) const;

private:
  QVector<QPixmap> images_;
};

}  // namespace mirvanel
