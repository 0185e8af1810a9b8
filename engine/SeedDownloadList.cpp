/*
 * Walks the seed's files in order until the host is terminated. Each file gets a cleaned name, a
 * target and a decision when the target exists, then one DownloadSeedParts call. The loop counts
 * the files that fail and returns that count.
 */
#include "engine/SeedDownloadList.h"

#include <sys/stat.h>

#include "common/FileHelpers.h"
#include "common/TextHelpers.h"

namespace mirvanel {

namespace {

// Uses lstat, so a link counts as present even when what it points to is gone.
bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

int DownloadSeedFiles(const std::vector<SeedEntry>& files, std::string folder, const std::string& singlePath,
                      SeedDownloadHost& host) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  int errors = 0;
  for (std::size_t i = 0; i < files.size() && !host.Terminated(); ++i) {
    const SeedEntry& entry = files[i];
    std::string name;
    RemoveInvalidFileChars(entry.name, name);
    host.StartItem(static_cast<std::int32_t>(i + 1), name, entry.size);
    std::string target;
    // The caller's single path is used only when the list holds exactly one file. Otherwise the
    // target is always built from the folder and the cleaned name.
    if (files.size() == 1 && !singlePath.empty()) {
      target = singlePath;
    } else if (name.empty() || name == "." || name == "..") {
      // A seed is somebody else's file: its names never leave the folder.
      host.SetError(true, std::string(kBadFileNameText));
      ++errors;
      host.NotifyFileDone();
      continue;
    } else {
      target = folder + name;
    }
    bool resume = false;
    if (Exists(target)) {
      // NewName, Skip and Resume change the plan. Any other answer overwrites the target.
      switch (host.AskExists(target)) {
        case kExistNewName:
          // The source is a copy because target is also the output.
          GetUniqueFileName(std::string(target), target);
          break;
        case kExistSkip:
          // A skipped file is not counted as a failure.
          continue;
        case kExistResume:
          resume = true;
          break;
        default:
          break;
      }
    }
    // A failure that comes with termination is not counted, so a cancelled run adds no error for
    // the file it stopped.
    if (!DownloadSeedParts({target, entry.size, entry.parts, resume}, host) && !host.Terminated()) ++errors;
    host.NotifyFileDone();
  }
  return errors;
}

}  // namespace mirvanel
