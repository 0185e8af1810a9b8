/*
 * Moves entries into the freedesktop trash and back. MoveToTrash picks the home trash or the
 * volume's own trash by device number. It claims a free name by creating that name's .trashinfo
 * exclusively, then moves the entry with MoveNoReplace. The TrashedItem it fills holds what
 * Restore needs to undo the move.
 */
#include "platform/shell/ShellTrash.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/shell/ShellFileNames.h"
#include "platform/shell/ShellNamespace.h"

namespace mirvanel::ShellTrash {

namespace NS = ShellNamespace;

namespace {

bool MakeDirs(const std::string& path, mode_t mode) {
  struct stat st;
  // An existing non-directory fails; an existing directory succeeds untouched.
  if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  std::string parent = NS::DirName(path);
  // Missing parents are created first with mode 0700; the leaf gets mode.
  if (!parent.empty() && parent != path && !MakeDirs(parent, 0700)) return false;
  return mkdir(path.c_str(), mode) == 0 || errno == EEXIST;
}

// The top of the volume that holds path: the highest ancestor on the same device.
std::string VolumeTop(const std::string& path, dev_t dev) {
  std::string top = path;
  while (top != "/") {
    std::string up = NS::DirName(top);
    struct stat st;
    // For /media/usb/docs on a volume mounted at /media/usb, climbing stops there because /media
    // is on another device.
    if (stat(up.c_str(), &st) != 0 || st.st_dev != dev) break;
    top = up;
  }
  return top;
}

std::string DeletionDate() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  // Local time to the second, with no zone.
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &tm);
  return buf;
}

bool WriteAll(int fd, const std::string& s) {
  size_t done = 0;
  while (done < s.size()) {
    ssize_t n = write(fd, s.data() + done, s.size() - done);
    // Retries writes interrupted by signals and continues after partial writes; writing zero bytes
    // counts as failure.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::string HomeTrash() {
  const char* data = std::getenv("XDG_DATA_HOME");
  // XDG_DATA_HOME counts only when absolute.
  if (data && *data == '/') return NS::Join(data, "Trash");
  return NS::Join(NS::HomePath(), ".local/share/Trash");
}

std::string PercentEncodePath(const std::string& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : path) {
    // Other bytes, including those above 127, become %XX in upper-case hex, so a space gives %20.
    if (std::isalnum(c) || std::strchr("/-_.~!$&'()*+,;=:@", c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string MoveToTrash(const std::string& rawPath, TrashedItem* out) {
  std::string path = NS::NormalizePath(rawPath);
  struct stat st;
  if (path.empty() || path[0] != '/' || lstat(path.c_str(), &st) != 0) return "항목이 없습니다.";
  if (path == "/") return "최상위 폴더는 휴지통으로 옮길 수 없습니다.";

  std::string trash = HomeTrash();
  std::string infoPathText = path;
  MakeDirs(trash, 0700);
  struct stat tst;
  // The home trash is used only if it is on the entry's device. Otherwise the volume's
  // ".Trash-<uid>" is used and Path is stored relative to the volume top, so /media/usb/docs/a is
  // recorded as docs/a.
  if (stat(trash.c_str(), &tst) != 0 || tst.st_dev != st.st_dev) {
    std::string top = VolumeTop(NS::DirName(path), st.st_dev);
    trash = NS::Join(top, ".Trash-" + std::to_string(getuid()));
    std::string prefix = top == "/" ? "/" : top + "/";
    infoPathText = path.substr(prefix.size());
  }
  std::string files = NS::Join(trash, "files"), info = NS::Join(trash, "info");
  if (!MakeDirs(files, 0700) || !MakeDirs(info, 0700)) return "휴지통 폴더를 만들 수 없습니다.";

  std::string base = NS::BaseName(path);
  // Candidate names run base, base.2, base.3 and so on up to base.9999.
  for (int n = 1; n < 10000; ++n) {
    std::string name = n == 1 ? base : base + "." + std::to_string(n);
    std::string infoFile = NS::Join(info, name + ".trashinfo");
    // O_EXCL claims the name: an info file that already exists means the name is taken.
    int fd = open(infoFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return std::strerror(errno);
    }
    std::string text = "[Trash Info]\nPath=" + PercentEncodePath(infoPathText) +
                       "\nDeletionDate=" + DeletionDate() + "\n";
    bool written = WriteAll(fd, text);
    close(fd);
    std::string target = NS::Join(files, name);
    std::string why = written ? ShellFileNames::MoveNoReplace(path, target) : "The trash entry cannot be written.";
    // When the target slot is taken, the claimed info file is removed and the next name is tried.
    if (why == std::strerror(EEXIST)) {
      unlink(infoFile.c_str());
      continue;
    }
    if (!why.empty()) {
      unlink(infoFile.c_str());
      return why;
    }
    if (out) *out = {path, target, infoFile};
    return "";
  }
  return "휴지통에 쓸 수 있는 이름이 없습니다.";
}

std::string Restore(const TrashedItem& item) {
  std::string why = ShellFileNames::MoveNoReplace(item.trashedPath, item.originalPath);
  if (!why.empty()) return why;
  // The info file is removed only after the entry is back, and a failed removal is not reported.
  unlink(item.infoPath.c_str());
  return "";
}

}  // namespace mirvanel::ShellTrash
