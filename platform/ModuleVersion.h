// Every deliverable carries its four-number version in an ELF note named
// "mirvanel" (type 1); this reads it from the file without loading it.
#pragma once

#include <string>

namespace mirvanel {

// "a.b.c.d", or "" when the file is not an ELF file or carries no version note.
std::string GetFileVersion(const std::string& path);

}  // namespace mirvanel
