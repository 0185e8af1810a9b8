// Reading and saving seed images on disk.
#pragma once

#include <string>
#include <string_view>

namespace mirvanel {

enum class SeedFileRead { Ok, Missing, IoError };

// Reads a regular file of at most kSeedMaxBytes whole. A folder, a device or
// a larger file counts as missing: none of them can be a seed.
SeedFileRead ReadSeedFile(const std::string& path, std::string& bytes);

}  // namespace mirvanel
