/*
 * Draws one spectrum frame per Draw call. Each of up to 129 bins reads one magnitude every binStep
 * values, scales it to a pixel height, and keeps per-bin bar and peak heights. When the new value
 * is lower, bars sink by barFall and peaks by peakFall each frame. The frame is painted into
 * backBitmap, optionally over backgroundBitmap, then copied whole to the target, which is
 * reallocated when its size differs.
 */
#include "plugin/media/windows/TSpectrum.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace mirvanel::fennimo {

TSpectrum::TSpectrum(int width, int height)
    : backBitmap(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32),
      backgroundBitmap(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32) {
  backBitmap.fill(backColor);
  backgroundBitmap.fill(backColor);
}

void TSpectrum::Draw(QImage& target, const float* values, int x, int y) {
  QPainter p(&backBitmap);
  if (clearBackground) p.fillRect(backBitmap.rect(), backColor);
  if (drawBackground) p.drawImage(0, 0, backgroundBitmap);
  const int h = backBitmap.height();
  const int step = std::max(binStep, 1);
  for (int i = 0; i < kBins; ++i) {
    // Never past the frame's magnitudes, whatever the step.
    if (i * step >= kValues) break;
    float magnitude = values ? std::fabs(values[i * step]) : 0.0f;
    if (!std::isfinite(magnitude)) magnitude = 0.0f;
    // Scaled by 500 and capped at heightLimit: a magnitude of 0.05 gives 25 pixels, while 0.5
    // gives 250 and is cut to heightLimit.
    int v = static_cast<int>(std::min<double>(magnitude * 500.0, heightLimit));
    // A higher or equal value lifts the peak at once; a lower one lets it sink by peakFall, never
    // below 0. Peak 30, v 10 and peakFall 1 give 29.
    peaks[i] = v < peaks[i] ? std::max(peaks[i] - peakFall, 0) : v;
    bars[i] = v < bars[i] ? std::max(bars[i] - barFall, 0) : v;
    if (drawType == 0) {
      p.setPen(barColor);
      p.drawLine(x + i, y + h, x + i, y + h - bars[i]);
      if (showPeaks) p.drawPoint(x + i, y + h - peaks[i]);
    } else {
      int left = x + i * (barWidth + 1);
      if (showPeaks) {
        p.setPen(peakColor);
        p.drawLine(left, y + h - peaks[i], left + barWidth, y + h - peaks[i]);
      }
      p.fillRect(QRect(QPoint(left, y + h - bars[i]), QPoint(left + barWidth, y + h)), barColor);
    }
  }
  p.end();
  if (target.size() != backBitmap.size()) target = QImage(backBitmap.size(), QImage::Format_RGB32);
  QPainter(&target).drawImage(0, 0, backBitmap);
}

}  // namespace mirvanel::fennimo
