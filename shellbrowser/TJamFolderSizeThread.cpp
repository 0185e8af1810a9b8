/*
 * Adds up a folder tree through directory file descriptors, summing regular-file sizes and
 * counting every entry that is not a folder. The walk runs on a thread the constructor starts.
 * Measure can also be called on its own; the thread calls it and then posts the totals to the
 * receiver's thread unless cancelled. The destructor sets the cancel flag and joins, and the walk
 * checks that flag before each entry it reads.
 */
#include "shellbrowser/TJamFolderSizeThread.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QMetaObject>

namespace mirvanel {

namespace {

// Takes ownership of dirFd: it is closed here when fdopendir fails, and by closedir otherwise.
void Walk(int dirFd, const std::atomic<bool>& cancel, std::int64_t& size, std::int64_t& files) {
  DIR* dir = fdopendir(dirFd);
  if (!dir) {
    close(dirFd);
    return;
  }
  while (dirent* e = readdir(dir)) {
    // The flag is checked once per entry, so a cancelled walk unwinds after at most one more entry
    // at each open level.
    if (cancel) break;
    const char* name = e->d_name;
    if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
    struct stat st;
    // AT_SYMLINK_NOFOLLOW makes a link count as one entry instead of its target; an entry that
    // vanished since readdir is skipped.
    if (fstatat(dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      int sub = openat(dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (sub >= 0) Walk(sub, cancel, size, files);
    } else {
      // Only regular files add bytes; devices, sockets and links count as files of size 0.
      if (S_ISREG(st.st_mode)) size += st.st_size;
      ++files;
    }
  }
  closedir(dir);
}

}  // namespace

void TJamFolderSizeThread::Measure(const std::string& path, const std::atomic<bool>& cancel, std::int64_t& size,
                                   std::int64_t& files) {
  size = files = 0;
  struct stat st;
  // A path that cannot be read by lstat leaves both totals at 0.
  if (lstat(path.c_str(), &st) != 0) return;
  if (!S_ISDIR(st.st_mode)) {
    size = S_ISREG(st.st_mode) ? st.st_size : 0;
    files = 1;
    return;
  }
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) Walk(fd, cancel, size, files);
}

TJamFolderSizeThread::TJamFolderSizeThread(std::string path, int serial, QObject* receiver, Done done)
    : path_(std::move(path)), serial_(serial) {
  thread_ = std::thread([this, receiver, done = std::move(done)] {
    std::int64_t size = 0, files = 0;
    Measure(path_, cancel_, size, files);
    // A cancelled walk posts nothing, because its partial totals would be wrong.
    if (cancel_) return;
    // The owner joins this thread before the receiver goes, so receiver is valid here.
    QMetaObject::invokeMethod(
        receiver, [done, serial = serial_, size, files] { done(serial, size, files); }, Qt::QueuedConnection);
  });
}

TJamFolderSizeThread::~TJamFolderSizeThread() {
  cancel_ = true;
  if (thread_.joinable()) thread_.join();
}

}  // namespace mirvanel
