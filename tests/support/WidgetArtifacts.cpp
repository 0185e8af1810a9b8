/*
 * Saves pictures of what window tests show as PNG files in the artifacts folder fixed at build
 * time. SaveWidgetPicture keeps one widget's own painting, while GrabScreen reads back the primary
 * screen, either whole or one rectangle of it. SaveScreenPicture first waits for the given windows
 * to be exposed and painted, then grabs the union of their frames through GrabScreen. When a guide
 * picture is asked for and MIRVANEL_SCREENSHOTS names a folder, it also writes a reduced copy
 * there. Each saver creates its folder itself, so no setup call is needed.
 */
#include "tests/support/WidgetArtifacts.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace mirvanel::test {

QString SaveWidgetPicture(QWidget* widget, const QString& name) {
  const QString dir = QStringLiteral(MIRVANEL_TEST_ARTIFACTS_DIR);
  QDir().mkpath(dir);
  const QString path = dir + "/" + name + ".png";
  widget->grab().save(path, "PNG");
  return path;
}

QImage GrabScreen(const QRect& area, const QString& name) {
  QScreen* screen = QGuiApplication::primaryScreen();
  // With no primary screen, a null image comes back and no file is written.
  if (!screen) return {};
  // Window id 0 grabs the root window, so the area is in screen coordinates: a rect at (100,50)
  // sized 400x300 grabs exactly that region.
  const QImage picture = area.isEmpty() ? screen->grabWindow(0).toImage()
                                        : screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
  const QString dir = QStringLiteral(MIRVANEL_TEST_ARTIFACTS_DIR);
  QDir().mkpath(dir);
  picture.save(dir + "/" + name + ".png", "PNG");
  return picture;
}

void SaveScreenPicture(const QList<QWidget*>& windows, const QString& name, bool guide) {
  // A window just shown is drawn once the server has exposed it.
  QElapsedTimer waited;
  waited.start();
  const auto drawn = [&] {
    for (QWidget* w : windows)
      if (w && w->isVisible() && !(w->windowHandle() && w->windowHandle()->isExposed())) return false;
    return true;
  };
  while (!drawn() && waited.elapsed() < 3000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  // After that it always pumps events for another 200 ms so exposed windows get painted. The timer
  // starts inside the body, so the loop runs at least once.
  for (QElapsedTimer painted; !painted.isValid() || painted.elapsed() < 200;) {
    if (!painted.isValid()) painted.start();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  QRect area;
  // Frame geometry includes the window decoration. A main window at (0,0,800,600) and a dialog at
  // (700,100,300,200) unite to (0,0,1000,600).
  for (QWidget* w : windows)
    if (w && w->isVisible()) area |= w->frameGeometry();
  // With no visible window, nothing is saved, not even the artifact.
  if (area.isEmpty()) return;
  const QImage picture = GrabScreen(area, name);
  const QString folder = QString::fromLocal8Bit(qgetenv("MIRVANEL_SCREENSHOTS"));
  // The full-size artifact was already written by GrabScreen, so non-guide calls still leave it.
  if (!guide || folder.isEmpty()) return;
  QDir().mkpath(folder);
  // Wider pictures are scaled to 760 px keeping their aspect ratio: 1520x900 becomes 760x450.
  QImage small = picture.width() > 760 ? picture.scaledToWidth(760, Qt::SmoothTransformation) : picture;
  // A palette of 256 colours keeps the guide's pictures small.
  small.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither).save(folder + "/" + name + ".png");
}

}  // namespace mirvanel::test
