/*
 * Keeps a picture's raw bytes and decodes them with Qt's readers on every load and frame change,
 * so SaveToStream returns exactly what was loaded. A stream load resets the frame to 1 and raises
 * OnChange even when decoding fails. Decode clears the image first, so a failed decode leaves no
 * image.
 */
#include "plugin/media/windows/TIPicture.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImageReader>
#include <QPainter>

#include <stdexcept>

namespace mirvanel::fennimo {

void TIPicture::LoadFromStream(const std::string& bytes) {
  data_ = bytes;
  empty_ = false;
  frame_ = 1;
  screenWidth_ = screenHeight_ = 0;
  try {
    Decode();
  } catch (...) {
    Changed();
    throw;
  }
  Changed();
}

void TIPicture::LoadFromFile(const std::string& path) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) {
    empty_ = true;
    return;
  }
  QByteArray bytes = file.readAll();
  try {
    LoadFromStream(bytes.toStdString());
  } catch (const std::exception&) {
    empty_ = true;
  }
}

void TIPicture::Assign(const TIPicture* source) {
  if (!source) {
    data_.clear();
    image_ = QImage();
    empty_ = true;
    Changed();
    return;
  }
  // Assigning to itself changes nothing: no decode and no OnChange.
  if (source == this) return;
  LoadFromStream(source->data_);
}

void TIPicture::SetFrame(int frame) {
  frame_ = frame;
  // Decode errors propagate from here, and OnFrameChange is then skipped.
  if (!data_.empty()) Decode();
  if (OnFrameChange) OnFrameChange();
}

void TIPicture::Decode() {
  image_ = QImage();
  frameLeft_ = frameTop_ = frameWidth_ = frameHeight_ = 0;
  // Wraps data_ without copying, so the bytes must not change while the reader runs.
  QByteArray bytes = QByteArray::fromRawData(data_.data(), qsizetype(data_.size()));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setDecideFormatFromContent(true);
  reader.setAllocationLimit(kPictureAllocationLimitMb);
  if (!reader.canRead()) throw std::runtime_error("Could not load image. Invalid format");
  QSize size = reader.size();
  // Four bytes per pixel; e.g. 10000x7000 needs 280,000,000 bytes, over the 268,435,456 limit, and
  // throws before decoding. This only applies when the header reports a size.
  if (size.isValid() &&
      qint64(size.width()) * size.height() * 4 > qint64(kPictureAllocationLimitMb) * 1024 * 1024)
    throw std::runtime_error("Could not allocate memory for image");
  if (reader.supportsAnimation()) {
    screenWidth_ = size.width();
    screenHeight_ = size.height();
  }
  // Readers that cannot jump read their frames in order.
  int wanted = std::max(1, frame_) - 1;
  if (wanted > 0 && !reader.jumpToImage(wanted)) {
    // When the jump fails, the earlier frames are read and discarded, so the read after them
    // returns the wanted one.
    for (int i = 0; i < wanted; ++i) {
      if (reader.read().isNull()) throw std::runtime_error("Could not load image");
    }
  }
  QImage image = reader.read();
  if (image.isNull()) throw std::runtime_error("Could not load image");
  QRect frame = reader.currentImageRect();
  // Without a valid rectangle the frame fields stay 0.
  if (frame.isValid()) {
    frameLeft_ = frame.left();
    frameTop_ = frame.top();
    frameWidth_ = frame.width();
    frameHeight_ = frame.height();
  }
  image_ = image.convertToFormat(QImage::Format_ARGB32);
}

void TIPicture::Changed() {
  if (OnChange) OnChange();
}

void TIPicture::Draw(QPainter& painter, const QRect& rect) const {
  // Qt's animation readers hand back whole composed frames: no frame offset.
  if (empty_ || image_.isNull()) return;
  painter.drawImage(rect, image_);
}

}  // namespace mirvanel::fennimo
