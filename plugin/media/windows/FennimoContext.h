// What the plug-in object shares with its windows: the host, the settings it
// loaded, the work folder and the seams to the desktop and to the user.
#pragma once

#include <string>

#include "plugin/media/core/DesktopSeam.h"
#include "plugin/media/core/FennimoSettings.h"
#include "plugin/media/windows/PromptSeam.h"

class QWidget;

namespace mirvanel {
class IPluginHost_V1;
}

namespace mirvanel::fennimo {

struct FennimoContext {
  IPluginHost_V1* host = nullptr;
  QWidget* applicationWindow = nullptr;  // owner of the plug-in's dialogs
  FennimoSettings settings;
  std::string workFolder;  // with a trailing "/"
  std::string audioLibraryPath;
  DesktopSeam* desktop = nullptr;
  PromptSeam* prompts = nullptr;

  HostSettings Store() const { return HostSettings(host); }
};

}  // namespace mirvanel::fennimo
