/*
 * Runs a copy, move or link job over a list of sources and records each source's outcome in
 * Result. runHere first measures the total bytes of regular files, then handles the sources in
 * order: it checks Refusal, then performs the mode's action. copyTree and removeTree recurse using
 * lstat, so symbolic links are handled as links and never followed. Each step returns a string:
 * empty means success and "cancelled" means the cancel flag stopped the work. bytesDone_ grows as
 * data is written, so another thread can show progress.
 */
#include "platform/shell/FileTransfer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/shell/ShellFileNames.h"
#include "platform/shell/ShellNamespace.h"

namespace mirvanel {

namespace NS = ShellNamespace;

namespace {

// An unopenable folder gives an empty list.
std::vector<std::string> ListDir(const std::string& path) {
  std::vector<std::string> names;
  if (DIR* d = opendir(path.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    closedir(d);
  }
  return names;
}

struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) close(fd);
  }
};

}  // namespace

FileTransfer::FileTransfer(Mode mode, std::vector<std::string> sources, std::string destFolder, bool replace)
    : mode_(mode), sources_(std::move(sources)), dest_(NS::NormalizePath(destFolder)), replace_(replace) {}

FileTransfer::~FileTransfer() {
  // Cancel first, so the join does not wait for the whole job to finish.
  cancel();
  wait();
}

void FileTransfer::wait() {
  if (thread_.joinable()) thread_.join();
}

std::string FileTransfer::Refusal(const std::string& rawSource, const std::string& destFolder) {
  std::string source = NS::NormalizePath(rawSource), dest = NS::NormalizePath(destFolder);
  struct stat st;
  if (lstat(source.c_str(), &st) != 0) return "\"" + source + "\"이(가) 없습니다.";
  struct stat dst;
  if (stat(dest.c_str(), &dst) != 0 || !S_ISDIR(dst.st_mode)) return "\"" + dest + "\"은(는) 폴더가 아닙니다.";
  if (S_ISDIR(st.st_mode)) {
    // For source /a/b the prefix is /a/b/, which refuses /a/b/c but not /a/bc.
    std::string prefix = source == "/" ? "/" : source + "/";
    if (dest == source || dest.rfind(prefix, 0) == 0)
      return "\"" + source + "\"을(를) 자기 자신 안으로 옮길 수 없습니다.";
  }
  return "";
}

std::vector<std::string> FileTransfer::Conflicts(const std::vector<std::string>& sources,
                                                 const std::string& destFolder) {
  std::vector<std::string> out;
  std::string dest = NS::NormalizePath(destFolder);
  for (const auto& s : sources) {
    std::string source = NS::NormalizePath(s);
    std::string target = NS::Join(dest, NS::BaseName(source));
    struct stat st;
    // A target equal to its source is the move-onto-itself case. lstat makes a dangling link count
    // as existing.
    if (target != source && lstat(target.c_str(), &st) == 0) out.push_back(source);
  }
  return out;
}

std::int64_t FileTransfer::measure(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return 0;
  // Only regular files add bytes; links and special files count zero.
  if (!S_ISDIR(st.st_mode)) return S_ISREG(st.st_mode) ? st.st_size : 0;
  std::int64_t total = 0;
  for (auto& n : ListDir(path)) {
    if (cancel_) break;
    total += measure(NS::Join(path, n));
  }
  return total;
}

std::string FileTransfer::copyFile(const std::string& from, const std::string& to, std::int64_t mode) {
  Fd in{open(from.c_str(), O_RDONLY | O_CLOEXEC)};
  if (in.fd < 0) return std::strerror(errno);
  // Without replace, O_EXCL makes the open fail when the target exists.
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (replace_ ? O_TRUNC : O_EXCL);
  Fd out{open(to.c_str(), flags, static_cast<mode_t>(mode & 07777))};
  if (out.fd < 0) return std::strerror(errno);
  char buf[1 << 16];
  for (;;) {
    if (cancel_) {
      close(out.fd);
      out.fd = -1;
      unlink(to.c_str());  // no half copies left behind
      return "cancelled";
    }
    ssize_t n = read(in.fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::strerror(errno);
    if (n == 0) break;
    // write may store fewer bytes than asked; the loop resumes where it stopped.
    for (ssize_t done = 0; done < n;) {
      ssize_t w = write(out.fd, buf + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        int e = errno;
        close(out.fd);
        out.fd = -1;
        unlink(to.c_str());
        return std::strerror(e);
      }
      done += w;
    }
    bytesDone_ += n;
  }
  return "";
}

std::string FileTransfer::copyTree(const std::string& from, const std::string& to) {
  struct stat st;
  if (lstat(from.c_str(), &st) != 0) return std::strerror(errno);
  if (S_ISLNK(st.st_mode)) {
    std::string target(4096, '\0');
    ssize_t n = readlink(from.c_str(), target.data(), target.size());
    if (n < 0) return std::strerror(errno);
    // readlink writes no terminator, so the string is cut to the returned length.
    target.resize(static_cast<size_t>(n));
    if (replace_) unlink(to.c_str());
    return symlink(target.c_str(), to.c_str()) == 0 ? "" : std::strerror(errno);
  }
  if (S_ISDIR(st.st_mode)) {
    // With replace, an existing folder is merged into rather than made anew.
    if (mkdir(to.c_str(), st.st_mode & 07777) != 0 && !(replace_ && errno == EEXIST)) return std::strerror(errno);
    for (auto& n : ListDir(from)) {
      if (cancel_) return "cancelled";
      if (auto why = copyTree(NS::Join(from, n), NS::Join(to, n)); !why.empty()) return why;
    }
    return "";
  }
  if (!S_ISREG(st.st_mode)) return "파일, 폴더, 링크만 복사할 수 있습니다.";
  return copyFile(from, to, st.st_mode);
}

std::string FileTransfer::removeTree(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return std::strerror(errno);
  if (S_ISDIR(st.st_mode)) {
    // Children go first because rmdir removes only empty folders; the first failure stops the
    // walk.
    for (auto& n : ListDir(path))
      if (auto why = removeTree(NS::Join(path, n)); !why.empty()) return why;
    return rmdir(path.c_str()) == 0 ? "" : std::strerror(errno);
  }
  return unlink(path.c_str()) == 0 ? "" : std::strerror(errno);
}

FileTransfer::Result FileTransfer::runHere() {
  Result result;
  std::int64_t total = 0;
  // Link mode writes no data, so its total stays zero.
  for (auto& s : sources_) total += mode_ == Mode::Link ? 0 : measure(s);
  bytesTotal_ = total;
  for (auto& raw : sources_) {
    if (cancel_) {
      result.cancelled = true;
      break;
    }
    std::string source = NS::NormalizePath(raw);
    std::string target = NS::Join(dest_, NS::BaseName(source));
    std::string why = Refusal(source, dest_);
    // Moving a source onto itself counts as done; copying onto itself fails.
    if (why.empty() && target == source) why = mode_ == Mode::Move ? "" : "\"" + source + "\" is already there.";
    if (why.empty() && target != source) {
      struct stat st;
      bool exists = lstat(target.c_str(), &st) == 0;
      if (exists && !replace_) {
        why = "\"" + target + "\" exists.";
      } else if (mode_ == Mode::Link) {
        if (exists) unlink(target.c_str());
        if (symlink(source.c_str(), target.c_str()) != 0) why = std::strerror(errno);
      } else if (mode_ == Mode::Move) {
        if (exists && replace_) removeTree(target);
        why = ShellFileNames::MoveNoReplace(source, target);
        // Errors come back as strerror text, so the cross-device case is recognised by its text.
        // The source is then copied and removed.
        if (why == std::strerror(EXDEV)) {
          why = copyTree(source, target);
          if (why.empty()) why = removeTree(source);
        }
      } else {
        if (exists && replace_) {
          struct stat s2;
          // The target is removed only when one side is a folder and the other is not; entries of
          // the same kind are overwritten or merged by copyTree.
          if (lstat(source.c_str(), &s2) == 0 && S_ISDIR(s2.st_mode) != S_ISDIR(st.st_mode)) removeTree(target);
        }
        why = copyTree(source, target);
      }
    }
    // A cancelled source stops the loop and lands in neither list.
    if (why == "cancelled") {
      result.cancelled = true;
      break;
    }
    if (why.empty()) result.done.push_back(source);
    else result.failed.push_back(source + ": " + why);
  }
  finished_ = true;
  return result;
}

void FileTransfer::start(std::function<void(const Result&)> onFinished) {
  thread_ = std::thread([this, onFinished = std::move(onFinished)] {
    Result r = runHere();
    if (onFinished) onFinished(r);
  });
}

}  // namespace mirvanel
