#include "plugin/media/core/PrintLayout.h"

#include <algorithm>
#include <cmath>

namespace mirvanel::fennimo {

PrintPlan LayOutPrint(int pictureWidth, int pictureHeight, int pageWidth, int pageHeight, const PrintOptions& options) {
  PrintPlan plan;
  if (pictureWidth <= 0 || pictureHeight <= 0 || pageWidth <= 0 || pageHeight <= 0) return plan;
  long long w = pictureWidth;
  long long h = pictureHeight;
  int top = options.titleHeight + 22;
  if (options.percent == 100 && options.fitPage) {
    // The first page's title room counts too, or the last rows spill over.
    int room = std::max(30, top);
    w = std::min<long long>(pictureWidth, pageWidth);
    h = w * pictureHeight / pictureWidth;
    if (pageHeight - room < h) {
      h = std::max(1, pageHeight - room);
      w = h * pictureWidth / pictureHeight;
    }
  } else if (options.percent != 100) {
    w = std::llround(options.percent / 100.0 * pictureWidth);
    h = w * pictureHeight / pictureWidth;
  }
  plan.width = int(std::max<long long>(1, w));
  plan.height = int(std::max<long long>(1, h));

  int x = options.center ? int(std::lround(pageWidth / 2.0 - plan.width / 2)) : 0;
  int y = 0;
  for (;;) {
    // A title taller than the page would leave no rows: at least one a page.
    int slice = std::max(1, pageHeight - top);
    int bottom = std::min(y + slice, plan.height);
    plan.pages.push_back({y, bottom, x, top});
    y += slice;
    if (y >= plan.height) break;
    top = 0;
  }
  if (options.center) plan.titleX = int(std::lround(pageWidth / 2.0 - options.titleWidth / 2.0));
  return plan;
}

}  // namespace mirvanel::fennimo
