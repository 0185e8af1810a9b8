// The plug-in host side of the window.
#include "client/main/Tfrmmain.h"
#include "engine/TPluginManager.h"

namespace mirvanel {

void Tfrmmain::LoadPlugins() { plugins_->LoadPlugins(); }

}  // namespace mirvanel
