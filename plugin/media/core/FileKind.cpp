/*
 * Decides a file's kind from its extension by matching it against the three lists held in
 * FennimoSettings.
 */
#include "plugin/media/core/FileKind.h"

#include "common/TextHelpers.h"
#include "plugin/media/core/FennimoSettings.h"

namespace mirvanel::fennimo {

std::string ExtractFileExt(std::string_view fileName) {
  // The last dot or separator decides: "music/a.mp3" gives ".mp3", while "a.b/clip" ends on a "/"
  // and gives no extension.
  std::size_t dot = fileName.find_last_of(".\\/:");
  if (dot == std::string_view::npos || fileName[dot] != '.') return {};
  return std::string(fileName.substr(dot));
}

bool ExtensionInList(std::string_view ext, std::string_view list) {
  if (ext.empty()) return false;
  while (true) {
    std::size_t semi = list.find(';');
    std::string_view piece = list.substr(0, semi);
    if (!piece.empty() && EqualsNoCase(piece, ext)) return true;
    if (semi == std::string_view::npos) return false;
    // Skips the piece and its ";", so ".jpg;.png" is tested as ".jpg" and then as ".png".
    list.remove_prefix(semi + 1);
  }
}

TFileKind GetFileKind(std::string_view fileName, const FennimoSettings& settings) {
  std::string ext = ExtractFileExt(fileName);
  if (ExtensionInList(ext, settings.previewImage)) return kKindPicture;
  if (ExtensionInList(ext, settings.previewMusic)) return kKindMusic;
  if (ExtensionInList(ext, settings.previewMovie)) return kKindMovie;
  return kKindNone;
}

}  // namespace mirvanel::fennimo
