/*
 * Scans a backup folder into paths with modification times, then deletes backups in one of two
 * ways: every one, or only the older ones in CleanBackups. List is the shared scan, and both
 * clean-ups count only the files that unlink actually removed.
 */
#include "client/main/BackupCleanup.h"

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirvanel {

namespace {

struct Backup {
  std::string path;
  struct timespec mtime;
};

std::vector<Backup> List(const std::string& folder) {
  std::vector<Backup> list;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return list;
  while (dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    std::string path = folder + "/" + e->d_name;
    struct stat st {};
    // lstat: a link is not a backup of ours, whatever it points at.
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    list.push_back({path, st.st_mtim});
  }
  closedir(dir);
  return list;
}

}  // namespace

std::vector<std::string> BackupFiles(const std::string& folder) {
  std::vector<std::string> paths;
  for (const Backup& b : List(folder)) paths.push_back(b.path);
  return paths;
}

int CleanBackups(const std::string& folder, std::time_t now) {
  std::vector<Backup> list = List(folder);
  // Oldest first: seconds decide, and nanoseconds break ties.
  std::sort(list.begin(), list.end(), [](const Backup& a, const Backup& b) {
    return a.mtime.tv_sec != b.mtime.tv_sec ? a.mtime.tv_sec < b.mtime.tv_sec : a.mtime.tv_nsec < b.mtime.tv_nsec;
  });
  constexpr double kKeepSeconds = 2.0 * 86400;
  int deleted = 0;
  // Stopping two short of the end keeps the two newest out of reach; with 5 backups only indices 0
  // to 2 are checked, and this form of the bound cannot underflow when fewer than two exist.
  for (size_t i = 0; i + 2 < list.size(); ++i) {
    // Example: now 1000000 and a file at 827200 s plus 0.5 s give an age of 172799.5, which is not
    // over 172800, so the file stays.
    double age = static_cast<double>(now - list[i].mtime.tv_sec) - list[i].mtime.tv_nsec / 1e9;
    if (age > kKeepSeconds && unlink(list[i].path.c_str()) == 0) ++deleted;
  }
  return deleted;
}

int DeleteBackups(const std::string& folder) {
  int deleted = 0;
  for (const Backup& b : List(folder))
    if (unlink(b.path.c_str()) == 0) ++deleted;
  return deleted;
}

}  // namespace mirvanel
