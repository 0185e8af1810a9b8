// Draws one picture thumbnail off the window thread. Jobs share a small pool
// of two threads, so opening a folder of thousands of pictures cannot start
// thousands of threads. A result whose receiver is gone is dropped.
#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRunnable>
#include <QSize>

#include <functional>
#include <string>

class QThreadPool;

namespace mirvanel {

class TJamThumbnailThread : public QRunnable {
public:
  using Done = std::function<void(const QImage& image)>;  // a null image when none could be made

  // done runs on the window thread, only while receiver lives.
  static void Start(const std::string& path, QSize size, QObject* receiver, Done done);
  static QThreadPool* Pool();
  // The image of a picture file scaled to fit size, or a null image.
  static QImage Make(const std::string& path, QSize size);

  void run() override;

private:
  TJamThumbnailThread(std::string path, QSize size, QObject* receiver, Done done);

  std::string path_;
  QSize size_;
  QPointer<QObject> receiver_;
  Done done_;
};

}  // namespace mirvanel
