/*
 * Implements whole-file copy and move on POSIX calls. Copy and the cross-device branch of Move
 * both go through CopyToTemp, which fills a new file beside the target. Copy then renames or
 * hard-links that file into place, and Move links it. Move first tries a rename that refuses to
 * replace the target. A CopyToTemp that fails or is stopped unlinks its temporary file before
 * returning false.
 */
#include "plugin/javascript/util/FileCopy.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace mirvanel {

namespace {

// Copies into a new temporary file beside target; its path on success.
bool CopyToTemp(const std::string& source, const std::string& target, const FileCopy::StopCheck& stopped,
                std::string& temp) {
  int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st{};
  if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(in);
    return false;
  }
  // mkostemp replaces the trailing XXXXXX with random characters, so the temporary file lands in
  // the target's own directory and the later rename or link stays on one file system.
  std::string pattern = target + ".XXXXXX";
  // mkostemp rewrites the name in place, so it needs a writable NUL-terminated copy.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int out = ::mkostemp(name.data(), O_CLOEXEC);
  if (out < 0) {
    ::close(in);
    return false;
  }
  // temp is set as soon as the file exists so that every failure below can unlink it.
  temp = name.data();
  bool ok = true;
  std::vector<char> buffer(1 << 16);
  for (;;) {
    if (stopped && stopped()) {
      ok = false;
      break;
    }
    ssize_t n = ::read(in, buffer.data(), buffer.size());
    // Interrupted reads are retried; zero ends the loop at end of file, and a negative count ends
    // it as a failure.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    if (!FileCopy::WriteAll(out, buffer.data(), static_cast<std::size_t>(n))) {
      ok = false;
      break;
    }
  }
  ::fchmod(out, st.st_mode & 07777);
  // close can report a delayed write error, so its failure fails the copy.
  if (::close(out) != 0) ok = false;
  ::close(in);
  // On failure or stop, the temporary name is removed, so the directory keeps no partial file.
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

}  // namespace

bool FileCopy::WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as an error so the loop cannot spin forever.
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Compares device and inode, so two hard links of one file match; a path that does not exist gives
// false.
bool FileCopy::SameFile(const std::string& a, const std::string& b) {
  struct stat sa{}, sb{};
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

bool FileCopy::Copy(const std::string& source, const std::string& target, bool failIfExists,
                    const StopCheck& stopped) {
  if (source.empty() || target.empty() || SameFile(source, target)) return false;
  struct stat st{};
  // lstat makes even a dangling symbolic link at target count as existing.
  if (failIfExists && ::lstat(target.c_str(), &st) == 0) return false;
  std::string temp;
  if (!CopyToTemp(source, target, stopped, temp)) return false;
  // Without failIfExists the copy replaces the target; with it a target that
  // appeared meanwhile is still kept.
  bool ok = failIfExists ? ::link(temp.c_str(), target.c_str()) == 0 : ::rename(temp.c_str(), target.c_str()) == 0;
  // A successful link leaves the temporary name as a second link, so it is always removed. A
  // successful rename consumes it, so it is removed only on failure.
  if (failIfExists || !ok) ::unlink(temp.c_str());
  return ok;
}

bool FileCopy::Move(const std::string& source, const std::string& target, const StopCheck& stopped) {
  if (source.empty() || target.empty()) return false;
  struct stat st{};
  if (::lstat(source.c_str(), &st) != 0) return false;
  // With RENAME_NOREPLACE the call fails with EEXIST when target exists, so nothing is ever
  // replaced.
  if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return true;
  int err = errno;
  if (err == EINVAL && S_ISREG(st.st_mode)) {
    // A file system without RENAME_NOREPLACE: link, then drop the old name.
    if (::link(source.c_str(), target.c_str()) != 0) return false;
    ::unlink(source.c_str());
    return true;
  }
  // Only regular files are copied across file systems; any other error or file type fails.
  if (err != EXDEV || !S_ISREG(st.st_mode)) return false;
  std::string temp;
  if (!CopyToTemp(source, target, stopped, temp)) return false;
  // link fails when target already exists, which keeps the no-replace rule for the copied file
  // too.
  bool ok = ::link(temp.c_str(), target.c_str()) == 0;
  ::unlink(temp.c_str());
  // The source is deleted only after the target name exists.
  if (ok) ::unlink(source.c_str());
  return ok;
}

}  // namespace mirvanel
