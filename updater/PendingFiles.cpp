/*
 * Finds files ending in ".update" (any case) below a folder and renames each over the file it
 * names. One recursive walk feeds a callback: listing collects every match, while the existence
 * check stops at the first. Applying strips the suffix, moves the file onto that name with the
 * replaced file's permission bits, and deletes any it cannot move, so it is not found again.
 */
#include "updater/PendingFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

namespace mirvanel::updater {
namespace {

// Calls found(path) for each pending file; stops when it returns false.
bool Scan(const std::string& folder, const std::function<bool(const std::string&)>& found) {
  DIR* dir = opendir(folder.c_str());
  // An unreadable folder ends its own walk but not the whole scan, so sibling folders are still
  // searched.
  if (!dir) return true;
  // A pending file in a folder this process cannot write to could be neither renamed nor removed,
  // so it is never reported.
  bool writable = access(folder.c_str(), W_OK) == 0;
  bool go = true;
  std::vector<std::string> subfolders;
  while (go) {
    dirent* e = readdir(dir);
    if (!e) break;
    std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    struct stat st;
    // With AT_SYMLINK_NOFOLLOW a symbolic link is neither directory nor regular file here, so
    // links are skipped.
    if (fstatat(dirfd(dir), e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    std::string path = folder + "/" + std::string(name);
    if (S_ISDIR(st.st_mode))
      subfolders.push_back(path);
    else if (S_ISREG(st.st_mode) && writable && IsPendingName(name))
      go = found(path);
  }
  closedir(dir);
  // The handle is closed before recursing, so only one directory is open at a time.
  for (const auto& sub : subfolders) {
    if (!go) break;
    go = Scan(sub, found);
  }
  return go;
}

}  // namespace

bool IsPendingName(std::string_view name) {
  // At least one character must precede the suffix: ".update" gives false, "tool.UPDATE" gives
  // true.
  if (name.size() <= kPendingSuffix.size()) return false;
  std::string_view ext = name.substr(name.size() - kPendingSuffix.size());
  for (size_t i = 0; i < ext.size(); ++i)
    if (static_cast<char>(std::tolower(static_cast<unsigned char>(ext[i]))) != kPendingSuffix[i]) return false;
  return true;
}

std::vector<std::string> ListPendingFiles(const std::string& folder) {
  std::vector<std::string> files;
  Scan(folder, [&](const std::string& path) {
    files.push_back(path);
    return true;
  });
  return files;
}

bool FindUpdateFiles(const std::string& folder) {
  bool any = false;
  Scan(folder, [&](const std::string&) {
    any = true;
    return false;
  });
  return any;
}

bool MoveIntoPlace(const std::string& source, const std::string& target, std::string& error) {
  struct stat st;
  if (lstat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      error = "a folder has the target's name";
      return false;
    }
    if (S_ISREG(st.st_mode)) chmod(source.c_str(), st.st_mode & 0777);
  }
  if (rename(source.c_str(), target.c_str()) != 0) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}

int ApplyPendingFiles(const std::string& folder, const std::function<void(const std::string&)>& log) {
  int applied = 0;
  for (const auto& pending : ListPendingFiles(folder)) {
    // The suffix is cut by length, so "bin/tool.Update" becomes "bin/tool" whatever its case.
    std::string target = pending.substr(0, pending.size() - kPendingSuffix.size());
    std::string error;
    if (MoveIntoPlace(pending, target, error)) {
      ++applied;
      continue;
    }
    log("cannot put " + pending + " in place (" + error + "); removed");
    if (unlink(pending.c_str()) != 0) log("cannot remove " + pending + ": " + std::strerror(errno));
  }
  return applied;
}

}  // namespace mirvanel::updater
