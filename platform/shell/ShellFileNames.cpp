/*
 * Checks names, then creates or moves entries without replacing existing ones, and reports each
 * failure as text. MakeFolder and RenameNoReplace check the name first. RenameNoReplace and the
 * trash both rely on MoveNoReplace.
 */
#include "platform/shell/ShellFileNames.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/shell/ShellNamespace.h"

namespace mirvanel::ShellFileNames {

std::string CheckNewName(const std::string& name) {
  if (name.empty()) return "이름이 비어 있습니다.";
  if (name == "." || name == "..") return "\"" + name + "\"은(는) 이름으로 쓸 수 없습니다.";
  if (name.find('/') != std::string::npos) return "이름에 \"/\"를 쓸 수 없습니다.";
  if (name.find('\0') != std::string::npos) return "이름에 0 바이트를 쓸 수 없습니다.";
  return "";
}

std::string MakeFolder(const std::string& dir, const std::string& name) {
  if (auto why = CheckNewName(name); !why.empty()) return why;
  // The process umask trims the 0777 mode.
  if (mkdir(ShellNamespace::Join(dir, name).c_str(), 0777) != 0) return std::strerror(errno);
  return "";
}

std::string MoveNoReplace(const std::string& from, const std::string& to) {
  // EINVAL or ENOSYS means the kernel or file system lacks the flag, so the fallback below runs;
  // any other error is final.
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return "";
  int err = errno;
  if (err != EINVAL && err != ENOSYS) return std::strerror(err);
  // File systems without RENAME_NOREPLACE: a hard link refuses an existing
  // target atomically; directories fall back to a checked rename.
  struct stat st;
  if (lstat(from.c_str(), &st) != 0) return std::strerror(errno);
  if (!S_ISDIR(st.st_mode)) {
    if (link(from.c_str(), to.c_str()) != 0) return std::strerror(errno);
    // If the source cannot be removed, the new link is dropped so the entry exists only at its old
    // path.
    if (unlink(from.c_str()) != 0) {
      int e = errno;
      unlink(to.c_str());
      return std::strerror(e);
    }
    return "";
  }
  if (lstat(to.c_str(), &st) == 0) return std::strerror(EEXIST);
  if (rename(from.c_str(), to.c_str()) != 0) return std::strerror(errno);
  return "";
}

std::string RenameNoReplace(const std::string& dir, const std::string& oldName, const std::string& newName) {
  if (auto why = CheckNewName(newName); !why.empty()) return why;
  // An unchanged name succeeds without touching the disk; a change of case alone still goes
  // through MoveNoReplace.
  if (oldName == newName) return "";
  return MoveNoReplace(ShellNamespace::Join(dir, oldName), ShellNamespace::Join(dir, newName));
}

}  // namespace mirvanel::ShellFileNames
