/*
 * Reads a regular file through a descriptor; open takes the size from fstat. close can run twice
 * (explicitly and from the destructor) because fd_ is reset.
 */
#include "platform/audio/FileAudioSource.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirvanel {

FileAudioSource::~FileAudioSource() { close(); }

bool FileAudioSource::open() {
  fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return false;
  struct stat st {};
  // Pipes, directories and devices are refused, so size_ is a file length.
  if (fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    close();
    return false;
  }
  size_ = st.st_size;
  return true;
}

int64_t FileAudioSource::read(void* buffer, size_t count) {
  for (;;) {
    ssize_t n = ::read(fd_, buffer, count);
    if (n >= 0) return n;
    // Interrupted reads are retried; other errors answer kFailed.
    if (errno != EINTR) return kFailed;
  }
}

bool FileAudioSource::seek(int64_t offset) { return offset >= 0 && lseek(fd_, offset, SEEK_SET) == offset; }

void FileAudioSource::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace mirvanel
