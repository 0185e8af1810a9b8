// Pictures: the picture window is docked like the player. It comes with its
// own issue; until then a picture preview shows nothing.
#include "plugin/media/windows/Tpluginimpl.h"

namespace mirvanel::fennimo {

void Tpluginimpl::PictureSetParent(QWidget*) {}
void Tpluginimpl::PictureSetBounds(int, int, int, int) {}
void Tpluginimpl::PictureShow(const std::string&, const std::string&) {}
void Tpluginimpl::PictureFree() {}

}  // namespace mirvanel::fennimo
