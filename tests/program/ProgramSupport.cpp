/*
 * Helpers for the program test: repeatable test bytes and a test picture, a polling timer that
 * acts on a modal window once it shows, a count of threads named like the main thread, and saved
 * widget pictures for the guide. The helpers share no state; each WhenModal timer belongs to its
 * context and deletes itself after acting.
 */
#include "tests/program/ProgramSupport.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include "tests/support/WidgetArtifacts.h"

namespace mirvanel::test {

QByteArray PatternBytes(qint64 size, int seed) {
  QByteArray out(size, '\0');
  // The same seed gives the same bytes on every run, and each seed starts a different stream.
  std::uint32_t x = 2463534242u + static_cast<std::uint32_t>(seed);
  for (qint64 i = 0; i < size; ++i) {
    // A 32-bit xorshift step; each output byte is the low byte of the state after the step.
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    out[i] = static_cast<char>(x);
  }
  return out;
}

QImage PatternPicture(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixel(x, y, qRgb((x * 37) & 255, (y * 53) & 255, ((x + y) * 11) & 255));
  return image;
}

QTimer* WhenModal(QObject* context, std::function<bool(QWidget*)> match, std::function<void(QWidget*)> act) {
  auto* timer = new QTimer(context);
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, match, act] {
    QWidget* modal = QApplication::activeModalWidget();
    // Checking visibility keeps act from running before the modal window has shown.
    if (!modal || !modal->isVisible() || !match(modal)) return;
    // The timer stops before act because act may start a nested event loop, in which the timer
    // would otherwise fire again.
    timer->stop();
    timer->deleteLater();
    act(modal);
  });
  timer->start();
  return timer;
}

int OwnThreads() {
  auto name = [](const std::string& task) {
    std::ifstream in("/proc/self/task/" + task + "/comm");
    std::string s;
    std::getline(in, s);
    return s;
  };
  DIR* dir = opendir("/proc/self/task");
  if (!dir) return -1;
  // The main thread's task id equals the process id, so its name is the one to match.
  const std::string mine = name(std::to_string(getpid()));
  int count = 0;
  while (dirent* e = readdir(dir))
    if (e->d_name[0] != '.' && name(e->d_name) == mine) ++count;
  closedir(dir);
  return count;
}

void GuidePicture(QWidget* widget, const QString& name) {
  // Lets pending paints finish before the grab.
  QCoreApplication::processEvents();
  SaveWidgetPicture(widget, "program-" + name);
  const QString folder = QString::fromLocal8Bit(qgetenv("MIRVANEL_SCREENSHOTS"));
  if (folder.isEmpty()) return;
  QDir().mkpath(folder);
  QImage picture = widget->grab().toImage();
  if (picture.width() > 760) picture = picture.scaledToWidth(760, Qt::SmoothTransformation);
  // A palette of 256 colours keeps the guide's pictures small.
  picture.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither).save(folder + "/" + name + ".png");
}

}  // namespace mirvanel::test
