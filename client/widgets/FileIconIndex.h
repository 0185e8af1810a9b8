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
// one index. A kind is looked up once per extension for the life of the
// program, so a list of many files of a few kinds costs a few lookups.
// GUI thread only.
int GetFileIconIndex(const std::string& path, std::uint32_t attributes);

// Test seam: how many times a stored file's kind was looked up in the type
// database and the icon theme (cache misses) since the program started.
std::uint64_t FileIconLookupCount();

}  // namespace mirvanel
