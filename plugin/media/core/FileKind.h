// Sorting a file into the plug-in's kinds by its extension.
#pragma once

#include <string>
#include <string_view>

namespace mirvanel::fennimo {

struct FennimoSettings;

enum TFileKind : int { kKindNone = 0, kKindPicture = 1, kKindMusic = 2, kKindMovie = 3 };

// The extension with its dot ("" when the name has none): the text from the
// last dot after the last folder separator.
std::string ExtractFileExt(std::string_view fileName);

// The list is ";"-separated; a piece matches when it equals ext ignoring
// ASCII case. Empty pieces (".jpg;;.png", a trailing ";") match nothing, so a
// name without an extension is never taken for one of the kinds.
bool ExtensionInList(std::string_view ext, std::string_view list);

// Pictures are tested first, then music, then movies.
TFileKind GetFileKind(std::string_view fileName, const FennimoSettings& settings);

}  // namespace mirvanel::fennimo
