// Splitting of list lines. The project's shared helper takes its place once
// it is available to this library.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mirvanel::updater {

// Appends every piece before each delimiter (empty ones too) and the piece
// after the last delimiter only when it is not empty.
void SplitString(std::string_view text, std::vector<std::string>& list, char delimiter);

}  // namespace mirvanel::updater
