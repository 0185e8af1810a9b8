/*
 * Scale arithmetic for the picture viewer: fixed zoom steps and a fit to the view.
 */
#include "plugin/media/core/PictureZoom.h"

#include <algorithm>

namespace mirvanel::fennimo {

double ZoomIn(double scale) { return scale + kZoomInStep; }

double ZoomOut(double scale) { return std::max(kZoomMinimum, scale - kZoomOutStep); }

std::optional<double> FitScale(int viewWidth, int viewHeight, int pictureWidth, int pictureHeight) {
  if (viewWidth <= 0 || viewHeight <= 0 || pictureWidth <= 0 || pictureHeight <= 0) return std::nullopt;
  double s = double(viewWidth) / (pictureWidth + 50);
  // Width decides first; if the height then overflows, height decides. A 800x600 view and a
  // 500x1000 picture give 800/550, which makes 1454 rows, so the scale becomes 600/1050.
  if (viewHeight < pictureHeight * s) s = double(viewHeight) / (pictureHeight + 50);
  return s;
}

}  // namespace mirvanel::fennimo
