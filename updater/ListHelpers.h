// Text helpers the update list needs. The project's shared helpers take their
// place once they are available to this library.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mirvanel::updater {

// Appends every piece before each delimiter (empty ones too) and the piece
// after the last delimiter only when it is not empty.
void SplitString(std::string_view text, std::vector<std::string>& list, char delimiter);

// Unscrambles upper- or lower-case hexadecimal text with the 16-bit autokey
// scrambler; text that is not hexadecimal gives "".
std::string DecryptStr(std::string_view hex, uint16_t key);

}  // namespace mirvanel::updater
