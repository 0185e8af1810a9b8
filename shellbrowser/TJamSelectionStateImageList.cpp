/*
 * Draws the check-box images once at the given extent, in the order of the TJamSelectionState
 * values so that each state is its own index. The list holds two blank images, then a white box
 * with a black tick, an empty white box, and a grey box with a darker grey tick.
 */
#include "shellbrowser/TJamSelectionStateImageList.h"

#include <QPainter>

namespace mirvanel {

TJamSelectionStateImageList::TJamSelectionStateImageList(int extent) {
  auto blank = [extent] {
    QPixmap p(extent, extent);
    p.fill(Qt::transparent);
    return p;
  };
  images_ << blank() << blank();  // dummy and none: nothing to draw
  for (int state = 2; state <= 4; ++state) {
    QPixmap p = blank();
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    // The box is inset by 1.5 so the one-pixel pen falls on whole pixels; for extent 16 it spans
    // 1.5 to 14.5.
    QRectF box(1.5, 1.5, extent - 3, extent - 3);
    g.setPen(QPen(Qt::black, 1));
    g.setBrush(state == 4 ? QColor(0xC0, 0xC0, 0xC0) : QColor(Qt::white));
    g.drawRect(box);
    if (state == 2 || state == 4) {
      g.setPen(QPen(state == 4 ? QColor(0x60, 0x60, 0x60) : QColor(Qt::black), 2));
      QPointF a(box.left() + box.width() * 0.2, box.top() + box.height() * 0.5);
      QPointF b(box.left() + box.width() * 0.42, box.top() + box.height() * 0.75);
      QPointF c(box.left() + box.width() * 0.8, box.top() + box.height() * 0.25);
      g.drawPolyline(QVector<QPointF>{a, b, c});
    }
    images_ << p;
  }
}

QPixmap TJamSelectionStateImageList::Image(int index) const {
  // An index outside 0..Count()-1 gives a null pixmap.
  return index >= 0 && index < images_.size() ? images_[index] : QPixmap();
}

}  // namespace mirvanel
