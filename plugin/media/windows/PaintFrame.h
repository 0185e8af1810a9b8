// The player's spectrum surface: shows the last frame TSpectrum drew.
#pragma once

#include <QImage>
#include <QWidget>

namespace mirvanel::fennimo {

class PaintFrame final : public QWidget {
public:
  explicit PaintFrame(QWidget* parent);
  QImage& Frame() { return frame_; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QImage frame_;
};

}  // namespace mirvanel::fennimo
