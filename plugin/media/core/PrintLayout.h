// How a picture is cut into printed pages. Pure, so the preview's painter and
// the tests follow the same numbers. Sizes are the printer's device pixels.
#pragma once

#include <vector>

namespace mirvanel::fennimo {

struct PrintOptions {
  int percent = 100;        // 1..300
  bool fitPage = false;     // one page, only at 100 %
  bool center = true;
  int titleHeight = 0;      // text height of "gh"
  int titleWidth = 0;       // width of the title text
};

struct PrintSlice {
  int sourceTop = 0;     // rows of the scaled picture
  int sourceBottom = 0;  // exclusive
  int x = 0;             // where the slice goes on its page
  int y = 0;
};

struct PrintPlan {
  int width = 0;  // the scaled picture
  int height = 0;
  std::vector<PrintSlice> pages;  // one slice a page
  int titleX = 10;
  int titleY = 10;
};

// Empty pages for a picture without size.
PrintPlan LayOutPrint(int pictureWidth, int pictureHeight, int pageWidth, int pageHeight, const PrintOptions& options);

}  // namespace mirvanel::fennimo
