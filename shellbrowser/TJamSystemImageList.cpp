/*
 * Turns icon indexes from the shared ShellIconCache into icons, and into pixmaps of 16 or 32
 * pixels; a real change of size emits OnChange so views can redraw.
 */
#include "shellbrowser/TJamSystemImageList.h"

#include "platform/shell/ShellIconCache.h"

namespace mirvanel {

TJamSystemImageList::TJamSystemImageList(TJamImageListSize size, QObject* owner) : QObject(owner), size_(size) {}

void TJamSystemImageList::SetSize(TJamImageListSize size) {
  if (size == size_) return;
  size_ = size;
  emit OnChange();
}

QIcon TJamSystemImageList::Icon(int index) const { return ShellIconCache::instance().icon(index); }

QPixmap TJamSystemImageList::Pixmap(int index) const { return Icon(index).pixmap(Extent(), Extent()); }

}  // namespace mirvanel
