// The system icon of a path, as an index into the program's one icon list
// (the one the shell views use; ShellIconCache::icon gives the icon).
#pragma once

#include <cstdint>
#include <string>

namespace mirvanel {

inline constexpr std::uint32_t kFileAttributeDirectory = 16;

// An existing file or folder gets its own icon; a path that is not on this
// disk (a stored file) gets the icon of its kind by name, or the folder icon
// when attributes holds kFileAttributeDirectory. Icons of the same kind share
// one index. GUI thread only.
int GetFileIconIndex(const std::string& path, std::uint32_t attributes);

}  // namespace mirvanel
