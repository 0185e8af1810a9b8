// Pictures: the viewer is made when the host docks it and freed when the
// host takes the parent away.
#include "plugin/media/windows/Tpluginimpl.h"

#include "plugin/media/windows/Tfrmimage.h"

namespace mirvanel::fennimo {

Tfrmimage* Tpluginimpl::PictureWindow() const { return picture_.data(); }

void Tpluginimpl::PictureSetParent(QWidget* parent) {
  if (!picture_) picture_ = new Tfrmimage(context_, parent);
  else picture_->setParent(parent);
  picture_->show();
}

void Tpluginimpl::PictureSetBounds(int left, int top, int width, int height) {
  if (picture_) picture_->SetViewBounds(left, top, width, height);
}

void Tpluginimpl::PictureShow(const std::string& fileName, const std::string& url) {
  if (picture_) picture_->ShowImage(fileName, url);
}

void Tpluginimpl::PictureFree() { delete picture_.data(); }

}  // namespace mirvanel::fennimo
