// A picture decoded from its own bytes by Qt's image readers (the format is
// taken from the content). Keeps the undecoded bytes, so it can be saved and
// copied unchanged, and decodes the chosen frame of an animation.
#pragma once

#include <QImage>

#include <functional>
#include <string>

class QPainter;
class QRect;

namespace mirvanel::fennimo {

inline constexpr int kPictureAllocationLimitMb = 256;

class TIPicture {
public:
  std::function<void()> OnChange;
  std::function<void()> OnFrameChange;

  // Throws std::runtime_error with "Could not allocate memory for image",
  // "Could not load image. Invalid format" or "Could not load image"; the
  // bytes are kept either way.
  void LoadFromStream(const std::string& bytes);
  // Any failure only leaves the picture empty.
  void LoadFromFile(const std::string& path);
  const std::string& SaveToStream() const { return data_; }
  // The raw bytes, as a stored property.
  void ReadData(const std::string& bytes) { LoadFromStream(bytes); }
  const std::string& WriteData() const { return data_; }
  // From another picture: its bytes, decoded; from nothing: cleared.
  void Assign(const TIPicture* source);

  int Frame() const { return frame_; }
  // 1-based; decodes again when there are bytes.
  void SetFrame(int frame);

  void Draw(QPainter& painter, const QRect& rect) const;
  bool GetEmpty() const { return empty_; }
  // Pixels; 0 without a decoded picture.
  int GetWidth() const { return image_.width(); }
  int GetHeight() const { return image_.height(); }
  const QImage& Image() const { return image_; }

  int HorizontalResolution() const { return 96; }
  int VerticalResolution() const { return 96; }
  QRect FrameRect() const { return QRect(frameLeft_, frameTop_, frameWidth_, frameHeight_); }
  int ScreenWidth() const { return screenWidth_; }
  int ScreenHeight() const { return screenHeight_; }

private:
  void Decode();
  void Changed();

  std::string data_;
  QImage image_;
  bool empty_ = true;
  int frame_ = 1;
  int frameLeft_ = 0, frameTop_ = 0, frameWidth_ = 0, frameHeight_ = 0;
  int screenWidth_ = 0, screenHeight_ = 0;
};

}  // namespace mirvanel::fennimo
