/*
 * Start fixes the size and queues a self-deleting job on a shared two-thread pool. run calls Make
 * to read and scale the file, then posts the image to the window thread through the application
 * object. There, done runs only if the receiver still exists.
 */
#include "shellbrowser/TJamThumbnailThread.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QThreadPool>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirvanel {

namespace {
constexpr qint64 kMaxPictureBytes = 64 << 20;  // larger files keep their icon
}

TJamThumbnailThread::TJamThumbnailThread(std::string path, QSize size, QObject* receiver, Done done)
    : path_(std::move(path)), size_(size), receiver_(receiver), done_(std::move(done)) {
  setAutoDelete(true);  // the pool owns and deletes finished jobs
}

QThreadPool* TJamThumbnailThread::Pool() {
  static QThreadPool* pool = [] {
    auto* p = new QThreadPool(QCoreApplication::instance());  // waits for its jobs when the program ends
    p->setMaxThreadCount(2);
    return p;
  }();
  return pool;
}

void TJamThumbnailThread::Start(const std::string& path, QSize size, QObject* receiver, Done done) {
  // A zero or negative width or height falls back to 64 by 64.
  if (size.width() < 1 || size.height() < 1) size = QSize(64, 64);
  Pool()->start(new TJamThumbnailThread(path, size, receiver, std::move(done)));
}

QImage TJamThumbnailThread::Make(const std::string& path, QSize size) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  struct stat st;
  QByteArray bytes;
  // Only non-empty regular files up to the limit are read whole. A short read keeps what arrived.
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 && st.st_size <= kMaxPictureBytes) {
    bytes.resize(static_cast<qsizetype>(st.st_size));
    qsizetype done = 0;
    while (done < bytes.size()) {
      ssize_t n = read(fd, bytes.data() + done, static_cast<size_t>(bytes.size() - done));
      if (n <= 0) break;
      done += n;
    }
    bytes.truncate(done);
  }
  close(fd);
  if (bytes.isEmpty()) return {};
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  QSize full = reader.size();
  // Asking the reader for a scaled size, for example 4000x3000 into 64x64, gives 64x48; expandedTo
  // keeps a very thin picture at least one pixel wide.
  if (full.isValid()) reader.setScaledSize(full.scaled(size, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
  QImage image = reader.read();
  if (image.isNull()) return {};
  // This covers a reader that could not report the full size, so no scaled size was set.
  if (image.width() > size.width() || image.height() > size.height())
    image = image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  return image;
}

void TJamThumbnailThread::run() {
  QImage image = Make(path_, size_);
  // Posted through the application object, which outlives every control; the
  // receiver is checked on the window thread.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [receiver = receiver_, done = done_, image] {
        if (receiver) done(image);
      },
      Qt::QueuedConnection);
}

}  // namespace mirvanel
