/*
 * Paints the last frame image unscaled at the top-left corner, or the palette's window colour
 * while no frame exists.
 */
#include "plugin/media/windows/PaintFrame.h"

#include <QPainter>

namespace mirvanel::fennimo {

PaintFrame::PaintFrame(QWidget* parent) : QWidget(parent) { setObjectName("PaintFrame"); }

void PaintFrame::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (frame_.isNull()) p.fillRect(rect(), palette().window());
  else p.drawImage(0, 0, frame_);
}

}  // namespace mirvanel::fennimo
