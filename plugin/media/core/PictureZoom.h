// The picture viewer's scale steps and its fit to the window.
#pragma once

#include <optional>

namespace mirvanel::fennimo {

inline constexpr double kZoomInStep = 0.2;
inline constexpr double kZoomOutStep = 0.1;
inline constexpr double kZoomMinimum = 0.1;

double ZoomIn(double scale);
double ZoomOut(double scale);

// The scale that fits a picture into the view, with 50 pixels of room; none
// while the view or the picture has no size (a scale of 0 is divided by later).
std::optional<double> FitScale(int viewWidth, int viewHeight, int pictureWidth, int pictureHeight);

}  // namespace mirvanel::fennimo
