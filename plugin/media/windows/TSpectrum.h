// Paints the playing channel's spectrum as falling bars with slower falling
// peak dots: one frame per Draw, into a back image copied whole to the target.
#pragma once

#include <QColor>
#include <QImage>

#include <array>

namespace mirvanel::fennimo {

class TSpectrum {
public:
  static constexpr int kBins = 129;
  static constexpr int kValues = 512;  // FFT magnitudes a frame has

  TSpectrum(int width, int height);

  // One frame from the 512 magnitudes, drawn at x, y of the back image, which
  // then goes whole to target at 0, 0.
  void Draw(QImage& target, const float* values, int x, int y);

  QImage backBitmap;
  QImage backgroundBitmap;
  QColor backColor = Qt::black;
  int heightLimit = 100;
  QColor barColor = Qt::white;
  QColor peakColor = QColor(255, 255, 0);
  int drawType = 0;  // 0 one-pixel lines, 1 filled bars
  int binStep = 1;
  bool clearBackground = true;
  bool drawBackground = false;
  int peakFall = 1;
  int barFall = 3;
  int barWidth = 5;
  bool showPeaks = true;
  std::array<int, kBins> peaks{};
  std::array<int, kBins> bars{};
};

}  // namespace mirvanel::fennimo
