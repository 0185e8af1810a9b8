/*
 * Reads whole files and writes them by replacement. The bytes go to a unique temporary file beside
 * the target, are synced, then renamed over it, so a reader sees the old file or the new one,
 * never part of one. Before each write, temporaries of the same name that are old enough are
 * deleted.
 */
#include "platform/FileIO.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <string_view>

namespace mirvanel {

namespace {

// A temporary file of a write in progress is seconds old at most; one this old
// was left by a process that was killed before its rename.
constexpr time_t kStaleTempSeconds = 300;

bool IsTempSuffix(std::string_view s) {
  // mkstemp puts exactly six letters or digits in place of XXXXXX, so only names of that shape are
  // taken as temporaries.
  if (s.size() != 6) return false;
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

// Removes "<name>.XXXXXX" files beside path that earlier writes left behind.
void RemoveStaleTemps(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  // "a.txt" is looked for in ".", "/a.txt" in "/", and "d/a.txt" in "d".
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".";
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  const time_t now = time(nullptr);
  while (dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.size() != prefix.size() + 6 || name.substr(0, prefix.size()) != prefix ||
        !IsTempSuffix(name.substr(prefix.size())))
      continue;
    struct stat st {};
    if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    // A file younger than five minutes may belong to a write still in progress.
    if (now - st.st_mtime < kStaleTempSeconds) continue;
    unlinkat(dirfd(dir), entry->d_name, 0);
  }
  closedir(dir);
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::string& bytes, bool missingIsEmpty) {
  bytes.clear();
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // A missing file counts as read, with bytes empty, only when missingIsEmpty; any other open
  // failure fails.
  if (fd < 0) return missingIsEmpty && errno == ENOENT;
  char buf[8192];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      bytes.clear();
      return false;
    }
    if (n == 0) break;
    bytes.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return true;
}

bool WriteFileAtomic(const std::string& path, const std::string& bytes, mode_t mode) {
  RemoveStaleTemps(path);
  std::string tmp = path + ".XXXXXX";
  int fd = mkstemp(tmp.data());
  if (fd < 0) return false;
  bool ok = fchmod(fd, mode) == 0;
  ok = ok && WriteAll(fd, bytes.data(), bytes.size());
  ok = ok && fsync(fd) == 0;
  // close runs even after an earlier failure, so fd is always released, and an error from close
  // also fails the write.
  ok = close(fd) == 0 && ok;
  if (ok && std::rename(tmp.c_str(), path.c_str()) == 0) return true;
  // On any failure the temporary file is removed and the target is left untouched.
  unlink(tmp.c_str());
  return false;
}

bool WriteAll(int fd, const char* data, std::size_t length) {
  while (length > 0) {
    ssize_t n = write(fd, data, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    length -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace mirvanel
