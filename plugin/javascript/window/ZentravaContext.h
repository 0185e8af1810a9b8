// What every window of the script plug-in shares: the host, the window that
// parents ours, this file's version and where scripts live.
#pragma once

#include <string>

class QWidget;

namespace mirvanel {
class IPluginHost_V1;
}

namespace mirvanel::zentrava {

inline constexpr const char* kSection = "plug_zentrava";
inline constexpr const char* kTitle = "자바스크립트 플러그인";

struct ZentravaContext {
  IPluginHost_V1* host = nullptr;     // not counted: it outlives the plug-in
  QWidget* applicationWindow = nullptr;
  std::string fileVersion;
  // The plug-in's folder; its js/ holds the shipped scripts, propose.dat and
  // the manual. Empty: the folder of the library.
  std::string pluginFolder;
  // The user's own scripts; empty: the data folder's js/.
  std::string userScriptFolder;
  // The temporary folder; empty: the cache folder's plug_zentrava/tmp.
  std::string tempFolder;

  std::string PluginFolder() const;
  std::string ShippedScriptFolder() const { return PluginFolder() + "/js"; }
  std::string UserScriptFolder() const;
  std::string TempFolder() const;
};

}  // namespace mirvanel::zentrava
