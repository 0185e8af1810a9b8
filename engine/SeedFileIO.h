// Reading and saving seed images on disk.
#pragma once

#include <string>
#include <string_view>

namespace mirvanel {

enum class SeedFileRead { Ok, Missing, IoError };

// Reads a regular file of at most kSeedMaxBytes whole. A folder, a device or
// a larger file counts as missing: none of them can be a seed.
SeedFileRead ReadSeedFile(const std::string& path, std::string& bytes);

// Writes bytes to a new file beside path and renames it over path, so a
// failed write never touches what was there. Empty on success, else why.
std::string SaveFileReplacing(const std::string& path, std::string_view bytes);

}  // namespace mirvanel
