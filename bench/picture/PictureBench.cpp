// Panning a 6000 × 4000 JPEG in an 800 × 600 view at scales 0.1, 1 and 3:
// each frame scrolls and paints the view into a screen-sized image.
//   bench_picture [frames]
// Goal: median <= 20 ms a frame at every scale.
#include <QApplication>
#include <QBuffer>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "plugin/media/windows/ImgView32.h"
#include "plugin/media/windows/TIPicture.h"

using namespace mirvanel::fennimo;
using Clock = std::chrono::steady_clock;

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;

  // The test picture is drawn in memory: a diagonal gradient with 400 ellipses spread across it.
  QImage source(6000, 4000, QImage::Format_RGB32);
  QPainter painter(&source);
  QLinearGradient gradient(0, 0, 6000, 4000);
  gradient.setColorAt(0, Qt::red);
  gradient.setColorAt(0.5, Qt::green);
  gradient.setColorAt(1, Qt::blue);
  painter.fillRect(source.rect(), gradient);
  for (int i = 0; i < 400; ++i) painter.drawEllipse(i * 15, (i * 37) % 4000, 80, 60);
  painter.end();
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  // Encoding to JPEG in memory means LoadFromStream decodes a real JPEG.
  QImageWriter(&buffer, "jpg").write(source);

  TIPicture picture;
  picture.LoadFromStream(jpeg.toStdString());
  ImgView32 view;
  view.resize(800, 600);
  view.show();
  view.SetBitmap(picture.Image());
  // Processing events lets the show and resize take effect before any frame is timed.
  QApplication::processEvents();
  // One target image is reused for every frame, so the timing covers no allocation.
  QImage frame(800, 600, QImage::Format_ARGB32_Premultiplied);

  int failed = 0;
  for (double scale : {0.1, 1.0, 3.0}) {
    view.SetScale(scale);
    // The scroll position returns to the origin at each scale, so every scale pans the same path.
    view.horizontalScrollBar()->setValue(0);
    view.verticalScrollBar()->setValue(0);
    std::vector<double> ms;
    for (int i = 0; i < frames; ++i) {
      auto start = Clock::now();
      // Each timed frame includes both the scroll and the full render of the viewport.
      view.ScrollBy(37, 23);
      view.viewport()->render(&frame);
      ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    // With the default 60 frames, the median is ms[30].
    double median = ms[ms.size() / 2];
    std::printf("scale %.1f: median %.2f ms, worst %.2f ms a frame\n", scale, median, ms.back());
    // The exit code is 1 when any scale's median is over 20 ms.
    if (median > 20) ++failed;
  }
  return failed ? 1 : 0;
}
