// Previous and next through the host's list, skipping files whose extension
// is not in the kind's list; the notice "처음입니다." / "마지막입니다." at the
// window when there is none.
#pragma once

#include <string>

class QWidget;

namespace mirvanel {
class IPluginHost_V1;
}

namespace mirvanel::fennimo {

void StepPreview(IPluginHost_V1* host, const std::string& extensions, int direction, QWidget* window);

}  // namespace mirvanel::fennimo
