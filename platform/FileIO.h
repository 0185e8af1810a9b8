// Whole-file reads and crash-safe whole-file writes: settings, lists, the
// registry store and seeds are small files that must never be left half written.
#pragma once

#include <cstddef>
#include <string>
#include <sys/types.h>

namespace mirvanel {

// Reads every byte. A missing file gives true and no bytes when
// missingIsEmpty, else false; any other failure gives false.
bool ReadWholeFile(const std::string& path, std::string& bytes, bool missingIsEmpty = false);

// Writes a temporary file beside the target, flushes it to disk and renames
// it over the target, so readers see the old contents or the new, never a
// part. On failure the target is untouched and no temporary file remains.
// Temporary files of this target that a killed process left (regular files
// "<name>.XXXXXX" older than five minutes) are removed first.
bool WriteFileAtomic(const std::string& path, const std::string& bytes, mode_t mode = 0600);


// Writes every byte to an open descriptor, going on after interruptions and
// partial writes; false on any error.
bool WriteAll(int fd, const char* data, std::size_t length);

}  // namespace mirvanel
