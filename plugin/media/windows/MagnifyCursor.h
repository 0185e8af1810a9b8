// The magnifier shown over a selection that a click zooms to.
#pragma once

#include <QCursor>

namespace mirvanel::fennimo {

QCursor MagnifyCursor();

}  // namespace mirvanel::fennimo
