// One update download on its way to disk: a hidden temporary file in the
// program folder that the body streams into, with its SHA-256 taken on the
// way, so no download is ever held in memory. Removed unless moved into place.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>

#include "updater/BoundedSink.h"

typedef struct evp_md_ctx_st EVP_MD_CTX;

namespace mirvanel::updater {

class DownloadFile {
public:
  DownloadFile(const std::string& folder, const std::string& name, std::int64_t limit);
  ~DownloadFile();
  DownloadFile(const DownloadFile&) = delete;
  DownloadFile& operator=(const DownloadFile&) = delete;

  // False (with the reason) when the temporary file cannot be made.
  bool Open(std::string& error);
  std::ostream& Stream() { return stream_; }
  bool OverLimit() const { return sink_.OverLimit(); }
  // Lower-case hexadecimal of what was written.
  std::string Sha256();
  // Sets the permission bits, syncs and renames the file to path.
  bool MoveTo(const std::string& path, mode_t mode, std::string& error);

private:
  bool Write(const char* data, std::size_t size);

  std::string path_;
  int fd_ = -1;
  EVP_MD_CTX* sha_ = nullptr;
  BoundedSink sink_;
  std::ostream stream_;
};

}  // namespace mirvanel::updater
