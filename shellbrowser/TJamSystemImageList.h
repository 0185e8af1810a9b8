// The views' window onto the process-wide icon cache, in one of two sizes.
#pragma once

#include <QIcon>
#include <QObject>
#include <QPixmap>

namespace mirvanel {

enum class TJamImageListSize { si_small, si_large };

class TJamSystemImageList : public QObject {
  Q_OBJECT
public:
  explicit TJamSystemImageList(TJamImageListSize size, QObject* owner = nullptr);

  TJamImageListSize Size() const { return size_; }
  void SetSize(TJamImageListSize size);
  int Extent() const { return size_ == TJamImageListSize::si_small ? 16 : 32; }
  bool ShareImages() const { return true; }  // the cache outlives every list
  QIcon Icon(int index) const;
  QPixmap Pixmap(int index) const;

signals:
  void OnChange();

private:
  TJamImageListSize size_;
};

}  // namespace mirvanel
