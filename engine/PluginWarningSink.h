// How the plug-in manager reaches the user without a GUI of its own: the
// windows put up a message box with one OK button; tests record the text.
#pragma once

#include <string>

namespace mirvanel {

class PluginWarningSink {
public:
  virtual ~PluginWarningSink() = default;
  virtual void ShowWarning(const std::string& text) = 0;
};

}  // namespace mirvanel
