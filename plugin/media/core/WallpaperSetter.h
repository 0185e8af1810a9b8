// Sets the desktop's wallpaper the way the running desktop takes it: there is
// no one Linux way. Tags are the menu's: 1 centre, 2 tile, 3 stretch.
#pragma once

#include <string>

#include "plugin/media/core/CommandRunner.h"

namespace mirvanel::fennimo {

enum class WallpaperDesktop { kNone, kGnome, kCinnamon, kMate, kXfce, kPlasma };

// From XDG_CURRENT_DESKTOP (a colon-separated list, the first known name wins).
WallpaperDesktop DesktopFromEnvironment(const std::string& currentDesktop);

// "file://" + the path, every byte but unreserved ones and "/" as "%XX".
std::string FileUri(const std::string& path);

class WallpaperSetter {
public:
  WallpaperSetter(CommandRunner& runner, WallpaperDesktop desktop) : runner_(runner), desktop_(desktop) {}
  // False when the desktop is unknown or any command failed.
  bool Set(const std::string& path, int tag);

private:
  bool Gsettings(const std::string& schema, const std::string& key, const std::string& value);
  bool Xfce(const std::string& path, int tag);
  bool Plasma(const std::string& path, int tag);

  CommandRunner& runner_;
  WallpaperDesktop desktop_;
};

}  // namespace mirvanel::fennimo
