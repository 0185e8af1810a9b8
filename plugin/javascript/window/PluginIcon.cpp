/*
 * Fills a 16 by 16 ARGB picture row by row, at index y * kIconSize + x. Edge pixels take the
 * border colour. The stem, hook and top bar of the letter take the dark colour, and every other
 * pixel takes the fill.
 */
#include "plugin/javascript/window/PluginIcon.h"

namespace mirvanel::zentrava {

// A yellow square with a dark "J".
std::array<std::uint32_t, kIconSize * kIconSize> PluginIconPixels() {
  std::array<std::uint32_t, kIconSize * kIconSize> p{};
  for (int y = 0; y < kIconSize; ++y)
    for (int x = 0; x < kIconSize; ++x) {
      bool border = x == 0 || y == 0 || x == kIconSize - 1 || y == kIconSize - 1;
      bool stem = x >= 9 && x <= 10 && y >= 3 && y <= 11;
      // The two exclusions clip the hook's top row left of x 8, which rounds the curve of the
      // letter.
      bool hook = y >= 10 && y <= 12 && x >= 4 && x <= 10 && !(y == 10 && x < 8) && !(x <= 5 && y == 10);
      bool top = y == 3 && x >= 7 && x <= 12;
      p[y * kIconSize + x] = border ? 0xFF8A6D00u : (stem || hook || top) ? 0xFF202020u : 0xFFF3D23Bu;
    }
  return p;
}

}  // namespace mirvanel::zentrava
