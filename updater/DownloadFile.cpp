/*
 * Streams a download into a temporary file beside its destination while feeding the same bytes to
 * a SHA-256 context. The ostream writes into the BoundedSink, which calls Write for each block, so
 * Open must succeed before anything is streamed. Sha256 can be read at any point, and MoveTo
 * either renames the file into place or deletes it; if neither runs, the destructor removes it.
 */
#include "updater/DownloadFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace mirvanel::updater {

// mkstemp replaces the trailing XXXXXX of path_ in place, so after Open path_ names the real file.
DownloadFile::DownloadFile(const std::string& folder, const std::string& name, std::int64_t limit)
    : path_(folder + "/." + name + ".download-XXXXXX"),
      sink_(limit, [this](const char* data, std::size_t size) { return Write(data, size); }),
      stream_(&sink_) {}

// MoveTo sets fd_ to -1, so only a file that was never moved is unlinked here.
DownloadFile::~DownloadFile() {
  if (fd_ >= 0) {
    close(fd_);
    unlink(path_.c_str());
  }
  if (sha_) EVP_MD_CTX_free(sha_);
}

bool DownloadFile::Open(std::string& error) {
  fd_ = mkstemp(path_.data());
  sha_ = EVP_MD_CTX_new();
  if (fd_ < 0 || !sha_ || EVP_DigestInit_ex(sha_, EVP_sha256(), nullptr) != 1) {
    error = std::strerror(errno);
    return false;
  }
  return true;
}

bool DownloadFile::Write(const char* data, std::size_t size) {
  if (fd_ < 0) return false;
  // The hash is updated before the write, so the bytes of a failed write are still counted; the
  // sink then fails the stream.
  EVP_DigestUpdate(sha_, data, size);
  while (size > 0) {
    ssize_t n = write(fd_, data, size);
    // Interrupted writes are retried, and short writes continue from where they stopped.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

std::string DownloadFile::Sha256() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_MD_CTX* copy = EVP_MD_CTX_new();
  // Finalising a copy leaves sha_ open for more data; any failure yields an empty string.
  if (!copy || EVP_MD_CTX_copy_ex(copy, sha_) != 1 || EVP_DigestFinal_ex(copy, digest, &size) != 1) size = 0;
  EVP_MD_CTX_free(copy);
  static const char* hex = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < size; ++i) {
    out.push_back(hex[digest[i] >> 4]);
    out.push_back(hex[digest[i] & 15]);
  }
  return out;
}

bool DownloadFile::MoveTo(const std::string& path, mode_t mode, std::string& error) {
  // fsync comes before the rename so the renamed file has its content on disk; errno of the first
  // failure is kept as the reason.
  bool ok = fd_ >= 0 && fchmod(fd_, mode) == 0 && fsync(fd_) == 0;
  if (!ok) error = std::strerror(errno);
  if (fd_ >= 0 && close(fd_) != 0 && ok) {
    ok = false;
    error = std::strerror(errno);
  }
  // From here the destructor neither closes nor unlinks; this function does its own cleanup.
  fd_ = -1;
  if (ok && rename(path_.c_str(), path.c_str()) != 0) {
    ok = false;
    error = std::strerror(errno);
  }
  if (!ok) unlink(path_.c_str());
  return ok;
}

}  // namespace mirvanel::updater
