// The picture viewer's view: a scroll area that paints only the visible part
// of its bitmap through a scale, on white, centred while smaller than the
// view. The selection rectangle lives in picture coordinates so it scales
// with the picture. Mouse events go to the owner's handlers.
#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QPointF>
#include <QRect>

#include <functional>
#include <optional>

namespace mirvanel::fennimo {

class ImgView32 final : public QAbstractScrollArea {
public:
  explicit ImgView32(QWidget* parent = nullptr);

  std::function<void(QMouseEvent*)> OnMouseDown, OnMouseMove, OnMouseUp;
  std::function<void()> OnMouseLeave;
  std::function<void(QWheelEvent*)> OnMouseWheel;

  void SetBitmap(const QImage& image);
  const QImage& Bitmap() const { return bitmap_; }
  double Scale() const { return scale_; }
  void SetScale(double scale);

  // Control (viewport) coordinates to picture coordinates.
  QPointF ControlToBitmap(const QPoint& point) const;
  QRectF BitmapToControl(const QRectF& rect) const;
  void ScrollBy(int dx, int dy);
  // Scrolls so that the picture point is at the view's centre.
  void ScrollToCenter(const QPointF& picturePoint);

  const std::optional<QRect>& Selection() const { return selection_; }
  void SetSelection(std::optional<QRect> selection);

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  bool viewportEvent(QEvent* event) override;

private:
  QSizeF ScaledSize() const;
  // Where the picture's origin lies in the viewport.
  QPointF Origin() const;
  void UpdateScrollBars();

  QImage bitmap_;
  double scale_ = 1.0;
  std::optional<QRect> selection_;
};

}  // namespace mirvanel::fennimo
