/*
 * Holds a bitmap, a scale and an optional selection, and maps between viewport and picture
 * coordinates through Origin: the scroll bar values act as the offset when the scaled picture is
 * larger than the view, and centring applies when it is smaller. Whenever the bitmap, the scale or
 * the view size changes, the scroll ranges are recomputed from the scaled size. Painting draws
 * only the source pixels that reach the view. Mouse events are passed to the std::function
 * handlers when they are set.
 */
#include "plugin/media/windows/ImgView32.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

namespace mirvanel::fennimo {

ImgView32::ImgView32(QWidget* parent) : QAbstractScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  // Tracking delivers move events without a pressed button, so OnMouseMove also sees hovering.
  viewport()->setMouseTracking(true);
  // paintEvent fills the whole viewport itself.
  viewport()->setAutoFillBackground(false);
  setFocusPolicy(Qt::StrongFocus);
}

void ImgView32::SetBitmap(const QImage& image) {
  bitmap_ = image;
  // The old selection was in the old picture's coordinates.
  selection_.reset();
  UpdateScrollBars();
  viewport()->update();
}

void ImgView32::SetScale(double scale) {
  // Keep the centre point where it was.
  QPointF centre = ControlToBitmap(viewport()->rect().center());
  scale_ = scale;
  // Ranges come first, because setValue clamps to them; e.g. centre (100, 50), scale 2, view
  // 400x300 gives values 0 and -50, and the second clamps to 0.
  UpdateScrollBars();
  ScrollToCenter(centre);
  viewport()->update();
}

QSizeF ImgView32::ScaledSize() const { return QSizeF(bitmap_.width() * scale_, bitmap_.height() * scale_); }

QPointF ImgView32::Origin() const {
  QSizeF size = ScaledSize();
  QSize view = viewport()->size();
  double x = size.width() < view.width() ? (view.width() - size.width()) / 2 : -horizontalScrollBar()->value();
  double y = size.height() < view.height() ? (view.height() - size.height()) / 2 : -verticalScrollBar()->value();
  // Floored so the picture lands on whole pixels; e.g. a 200-pixel-wide picture at scale 1 in a
  // 500-pixel view starts at x 150.
  return {std::floor(x), std::floor(y)};
}

QPointF ImgView32::ControlToBitmap(const QPoint& point) const {
  QPointF origin = Origin();
  // E.g. origin (150, 0), scale 2 and point (250, 10) give picture point (50, 5).
  return {(point.x() - origin.x()) / scale_, (point.y() - origin.y()) / scale_};
}

QRectF ImgView32::BitmapToControl(const QRectF& rect) const {
  QPointF origin = Origin();
  return {origin.x() + rect.x() * scale_, origin.y() + rect.y() * scale_, rect.width() * scale_,
          rect.height() * scale_};
}

void ImgView32::ScrollBy(int dx, int dy) {
  horizontalScrollBar()->setValue(horizontalScrollBar()->value() + dx);
  verticalScrollBar()->setValue(verticalScrollBar()->value() + dy);
}

void ImgView32::ScrollToCenter(const QPointF& picturePoint) {
  QSize view = viewport()->size();
  // Near the edges the clamped values keep the point from reaching the centre.
  horizontalScrollBar()->setValue(int(std::lround(picturePoint.x() * scale_ - view.width() / 2.0)));
  verticalScrollBar()->setValue(int(std::lround(picturePoint.y() * scale_ - view.height() / 2.0)));
}

void ImgView32::SetSelection(std::optional<QRect> selection) {
  selection_ = selection;
  viewport()->update();
}

void ImgView32::UpdateScrollBars() {
  QSizeF size = ScaledSize();
  QSize view = viewport()->size();
  // Ceil lets the last partial pixel scroll in; e.g. 1000 scaled pixels in a 400-pixel view give
  // the range 0..600, and a smaller picture gives 0..0.
  horizontalScrollBar()->setRange(0, std::max(0, int(std::ceil(size.width())) - view.width()));
  verticalScrollBar()->setRange(0, std::max(0, int(std::ceil(size.height())) - view.height()));
  horizontalScrollBar()->setPageStep(view.width());
  verticalScrollBar()->setPageStep(view.height());
  horizontalScrollBar()->setSingleStep(20);
  verticalScrollBar()->setSingleStep(20);
}

void ImgView32::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.fillRect(viewport()->rect(), Qt::white);
  if (bitmap_.isNull()) return;
  // Only the source rows and columns that reach the view are drawn, so the
  // cost follows the view's size, not the picture's.
  QRectF visible = QRectF(ControlToBitmap(QPoint(0, 0)), ControlToBitmap(viewport()->rect().bottomRight() + QPoint(1, 1)))
                       .intersected(QRectF(bitmap_.rect()));
  if (visible.isEmpty()) return;
  // Aligning widens the area to whole source pixels, and the second intersect keeps it inside the
  // bitmap.
  QRect source = visible.toAlignedRect().intersected(bitmap_.rect());
  // Smoothing applies only when shrinking, so enlarged pixels stay sharp blocks.
  painter.setRenderHint(QPainter::SmoothPixmapTransform, scale_ < 1.0);
  painter.drawImage(BitmapToControl(QRectF(source)), bitmap_, QRectF(source));
  if (selection_) {
    QRectF r = BitmapToControl(QRectF(*selection_));
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(Qt::black, 1, Qt::DashLine);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Shrinking by one keeps the right and bottom lines inside the rectangle.
    painter.drawRect(r.adjusted(0, 0, -1, -1));
    pen.setColor(Qt::white);
    // White dashes offset by 3 fill the black dashes' gaps, so the outline shows on dark and light
    // pictures.
    pen.setDashOffset(3);
    painter.setPen(pen);
    painter.drawRect(r.adjusted(0, 0, -1, -1));
  }
}

void ImgView32::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
}

// Nothing is scrolled in place: paintEvent reads the new scroll values through Origin on repaint.
void ImgView32::scrollContentsBy(int, int) { viewport()->update(); }

void ImgView32::mousePressEvent(QMouseEvent* event) {
  if (OnMouseDown) OnMouseDown(event);
}

void ImgView32::mouseMoveEvent(QMouseEvent* event) {
  if (OnMouseMove) OnMouseMove(event);
}

void ImgView32::mouseReleaseEvent(QMouseEvent* event) {
  if (OnMouseUp) OnMouseUp(event);
}

void ImgView32::wheelEvent(QWheelEvent* event) {
  if (OnMouseWheel) OnMouseWheel(event);
}

bool ImgView32::viewportEvent(QEvent* event) {
  // The handler runs first, then the base class still processes the event.
  if (event->type() == QEvent::Leave && OnMouseLeave) OnMouseLeave();
  return QAbstractScrollArea::viewportEvent(event);
}

}  // namespace mirvanel::fennimo
