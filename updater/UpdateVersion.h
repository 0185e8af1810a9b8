// Whether the version on offer is newer than the installed one.
#pragma once

#include <string_view>

namespace mirvanel::updater {

// Both texts dot-separated numbers: compared part by part as numbers, missing
// parts counting as 0 (so 1.10 is newer than 1.9 and 1.2 equals 1.2.0.0).
// Otherwise a plain byte comparison. Equal is not newer; an empty installed
// version is older than any offer that is not empty.
bool IsNewerVersion(std::string_view installed, std::string_view offered);

}  // namespace mirvanel::updater
