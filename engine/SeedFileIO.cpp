/*
 * Reads a seed file into memory through a descriptor that Fd closes on every return. It refuses
 * anything that is not a regular file, or that is larger than kSeedMaxBytes or grows past it.
 */
#include "engine/SeedFileIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/SeedFormat.h"

namespace mirvanel {

namespace {

// Owns one descriptor. Copying is deleted so the descriptor is closed exactly once.
class Fd {
public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

private:
  int fd_;
};

}  // namespace

SeedFileRead ReadSeedFile(const std::string& path, std::string& bytes) {
  // O_NONBLOCK keeps the open from waiting when the path is a FIFO; the type check below then
  // turns it away.
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  // A path that does not exist, or that runs through something that is not a folder, is Missing.
  // Any other open failure is IoError.
  if (fd.get() < 0) return errno == ENOENT || errno == ENOTDIR ? SeedFileRead::Missing : SeedFileRead::IoError;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return SeedFileRead::IoError;
  if (!S_ISREG(st.st_mode) || st.st_size > kSeedMaxBytes) return SeedFileRead::Missing;
  bytes.clear();
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
      // A read interrupted by a signal is retried rather than counted as a failure.
      if (errno == EINTR) continue;
      return SeedFileRead::IoError;
    }
    if (n == 0) break;
    // The file may have grown since fstat.
    if (static_cast<std::int64_t>(bytes.size()) + n > kSeedMaxBytes) return SeedFileRead::Missing;
    bytes.append(buf, static_cast<std::size_t>(n));
  }
  return SeedFileRead::Ok;
}

}  // namespace mirvanel
