// Whole-file copies and moves for the script objects. A copy is written to a
// temporary file beside the target and renamed into place, so a reader never
// sees half a file; a copy or move onto its own source (or a hard link of it)
// fails and leaves the bytes alone; a move never replaces an existing target.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace mirvanel {

class FileCopy {
public:
  using StopCheck = std::function<bool()>;

  // Writes every byte, retrying short writes; false on an error.
  static bool WriteAll(int fd, const char* data, std::size_t size);

  // True when both paths name the same file (device and inode).
  static bool SameFile(const std::string& a, const std::string& b);

  // Copies a regular file; with failIfExists an existing target is kept.
  // stopped is polled between blocks; a stopped copy leaves no trace.
  static bool Copy(const std::string& source, const std::string& target, bool failIfExists,
                   const StopCheck& stopped = {});

  // Renames without replacing; across file systems copies, then deletes the source.
  static bool Move(const std::string& source, const std::string& target, const StopCheck& stopped = {});
};

}  // namespace mirvanel
