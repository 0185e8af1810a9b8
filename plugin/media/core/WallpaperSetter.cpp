/*
 * Works out which desktop is running from the XDG_CURRENT_DESKTOP list, then sets the wallpaper
 * through that desktop's own command-line tools, each run through the CommandRunner: gsettings for
 * GNOME, Cinnamon and MATE, xfconf-query for Xfce, and a dbus-send script for Plasma. Each value
 * is quoted for the layer that parses it: GVariant text for gsettings, a JavaScript literal for
 * Plasma, a file URI where the key wants one. A setter stops at the first command that exits
 * non-zero, and the commands run before it stay applied.
 */
#include "plugin/media/core/WallpaperSetter.h"

#include <cctype>
#include <cstdio>
#include <sstream>
#include <vector>

namespace mirvanel::fennimo {

namespace {

std::string Lower(std::string text) {
  // The cast to unsigned char keeps std::tolower defined for bytes above 0x7F.
  for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// gsettings parses its value as GVariant text: a quoted string is always a string.
std::string GVariantString(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    // Only the quote and the backslash need escaping, e.g. it's becomes 'it\'s'.
    if (c == '\'' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "'";
}

// A JavaScript string literal for the Plasma shell's script.
std::string ScriptString(const std::string& text) {
  std::string quoted = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += char(c);
    } else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      quoted += escape;
    } else {
      quoted += char(c);
    }
  }
  return quoted + "\"";
}

// Any tag other than 1 or 2 maps to "stretched"; Set has already limited tags to 1..3.
const char* GnomeOption(int tag) { return tag == 1 ? "centered" : tag == 2 ? "wallpaper" : "stretched"; }

}  // namespace

WallpaperDesktop DesktopFromEnvironment(const std::string& currentDesktop) {
  std::stringstream names(currentDesktop);
  std::string name;
  while (std::getline(names, name, ':')) {
    // Lowercasing lets "GNOME" match; for "ubuntu:GNOME" the unknown "ubuntu" is skipped and the
    // second entry gives kGnome.
    name = Lower(name);
    if (name == "gnome" || name == "unity" || name == "budgie" || name == "pantheon" || name == "gnome-classic")
      return WallpaperDesktop::kGnome;
    if (name == "x-cinnamon" || name == "cinnamon") return WallpaperDesktop::kCinnamon;
    if (name == "mate") return WallpaperDesktop::kMate;
    if (name == "xfce") return WallpaperDesktop::kXfce;
    if (name == "kde") return WallpaperDesktop::kPlasma;
  }
  // An empty or wholly unknown list ends here.
  return WallpaperDesktop::kNone;
}

std::string FileUri(const std::string& path) {
  std::string uri = "file://";
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      uri += char(c);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      uri += hex;
    }
  }
  return uri;
}

bool WallpaperSetter::Set(const std::string& path, int tag) {
  // Checked before the switch so that no command runs for a bad tag.
  if (tag < 1 || tag > 3) return false;
  switch (desktop_) {
    case WallpaperDesktop::kGnome:
      // Both picture-uri and picture-uri-dark get the same URI; the && chain stops at the first
      // failing command.
      return Gsettings("org.gnome.desktop.background", "picture-uri", GVariantString(FileUri(path))) &&
             Gsettings("org.gnome.desktop.background", "picture-uri-dark", GVariantString(FileUri(path))) &&
             Gsettings("org.gnome.desktop.background", "picture-options", GVariantString(GnomeOption(tag)));
    case WallpaperDesktop::kCinnamon:
      return Gsettings("org.cinnamon.desktop.background", "picture-uri", GVariantString(FileUri(path))) &&
             Gsettings("org.cinnamon.desktop.background", "picture-options", GVariantString(GnomeOption(tag)));
    case WallpaperDesktop::kMate:
      // MATE's key takes the plain path, not a URI.
      return Gsettings("org.mate.background", "picture-filename", GVariantString(path)) &&
             Gsettings("org.mate.background", "picture-options", GVariantString(GnomeOption(tag)));
    case WallpaperDesktop::kXfce: return Xfce(path, tag);
    case WallpaperDesktop::kPlasma: return Plasma(path, tag);
    case WallpaperDesktop::kNone: break;
  }
  return false;
}

bool WallpaperSetter::Gsettings(const std::string& schema, const std::string& key, const std::string& value) {
  // Only exit status 0 counts as success; no output buffer is passed.
  return runner_.Run({"gsettings", "set", schema, key, value}, nullptr) == 0;
}

bool WallpaperSetter::Xfce(const std::string& path, int tag) {
  // One backdrop property set per monitor and workspace; each is set.
  std::string listing;
  // The listing is the channel's property names, one per line.
  if (runner_.Run({"xfconf-query", "-c", "xfce4-desktop", "-l"}, &listing) != 0) return false;
  static const std::string kLastImage = "/last-image";
  std::stringstream lines(listing);
  std::string property;
  bool any = false;
  while (std::getline(lines, property)) {
    // A name must be longer than the suffix, so a bare "/last-image" is skipped.
    if (property.size() <= kLastImage.size() ||
        property.compare(property.size() - kLastImage.size(), kLastImage.size(), kLastImage) != 0)
      continue;
    // E.g. ".../workspace0/last-image" gives the base ".../workspace0", whose "/image-style"
    // receives the tag number as is.
    std::string base = property.substr(0, property.size() - kLastImage.size());
    if (runner_.Run({"xfconf-query", "-c", "xfce4-desktop", "-p", property, "-s", path}, nullptr) != 0) return false;
    if (runner_.Run({"xfconf-query", "-c", "xfce4-desktop", "-p", base + "/image-style", "-s", std::to_string(tag)},
                    nullptr) != 0)
      return false;
    any = true;
  }
  // False when the listing held no last-image property, so nothing was set.
  return any;
}

bool WallpaperSetter::Plasma(const std::string& path, int tag) {
  // Plasma's fill modes: 6 centred, 3 tiled, 0 stretched.
  const char* mode = tag == 1 ? "6" : tag == 2 ? "3" : "0";
  // The script walks every desktop, switches it to the image plug-in and writes the picture's URI
  // and the fill mode; the mode goes in unquoted, as a number.
  std::string script =
      "var all = desktops();"
      "for (var i = 0; i < all.length; i++) {"
      " var d = all[i];"
      " d.wallpaperPlugin = \"org.kde.image\";"
      " d.currentConfigGroup = [\"Wallpaper\", \"org.kde.image\", \"General\"];"
      " d.writeConfig(\"Image\", " +
      ScriptString(FileUri(path)) + ");" + " d.writeConfig(\"FillMode\", " + mode + ");" + "}";
  // The whole script travels as one "string:" argument of the evaluateScript call.
  return runner_.Run({"dbus-send", "--session", "--print-reply", "--dest=org.kde.plasmashell", "--type=method_call",
                      "/PlasmaShell", "org.kde.PlasmaShell.evaluateScript", "string:" + script},
                     nullptr) == 0;
}

}  // namespace mirvanel::fennimo
