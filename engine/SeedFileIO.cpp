#include "engine/SeedFileIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "engine/SeedFormat.h"

namespace mirvanel {

namespace {

class Fd {
public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() {
    int f = fd_;
    fd_ = -1;
    return f;
  }

private:
  int fd_;
};

std::string ErrnoText(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

SeedFileRead ReadSeedFile(const std::string& path, std::string& bytes) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) return errno == ENOENT || errno == ENOTDIR ? SeedFileRead::Missing : SeedFileRead::IoError;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return SeedFileRead::IoError;
  if (!S_ISREG(st.st_mode) || st.st_size > kSeedMaxBytes) return SeedFileRead::Missing;
  bytes.clear();
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), buf, sizeof buf);
    if (n < 0) {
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

std::string SaveFileReplacing(const std::string& path, std::string_view bytes) {
  static std::atomic<unsigned> counter{0};
  std::string temp;
  int raw = -1;
  for (int attempt = 0; attempt < 100 && raw < 0; ++attempt) {
    temp = path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1));
    // 0666 so the umask decides, as for any file the user saves.
    raw = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (raw < 0 && errno != EEXIST) return ErrnoText("create");
  }
  if (raw < 0) return "create: no free temporary name";
  Fd fd(raw);
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd.get(), p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      std::string why = ErrnoText("write");
      ::unlink(temp.c_str());
      return why;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  if (::fsync(fd.get()) != 0 || ::close(fd.release()) != 0) {
    std::string why = ErrnoText("write");
    ::unlink(temp.c_str());
    return why;
  }
  if (::rename(temp.c_str(), path.c_str()) != 0) {
    std::string why = ErrnoText("rename");
    ::unlink(temp.c_str());
    return why;
  }
  return {};
}

}  // namespace mirvanel
