#include "plugin/javascript/util/GzipFile.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <vector>

#include "plugin/javascript/util/FileCopy.h"

namespace mirvanel {

namespace {

const char* const kStopped = "중지 하였습니다.";

std::string StreamError(gzFile gz) {
  int code = 0;
  const char* text = gzerror(gz, &code);
  return text && *text ? text : "gzip stream error";
}

}  // namespace

std::string GzipFile::Compress(const std::string& source, const std::string& target, int level,
                               const StopCheck& stopped) {
  if (level < 1 || level > 9) level = 6;
  const char mode[] = {'w', static_cast<char>('0' + level), 'b', '\0'};
  int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return "open error: " + std::to_string(errno);
  if (FileCopy::SameFile(source, target)) {
    ::close(in);
    return "can't gzopen " + target;
  }
  gzFile gz = gzopen(target.c_str(), mode);
  if (!gz) {
    ::close(in);
    return "can't gzopen " + target;
  }
  std::string error;
  std::vector<char> buffer(kBlockSize);
  for (;;) {
    if (stopped && stopped()) {
      error = kStopped;
      break;
    }
    ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = "read error: " + std::to_string(errno);
      break;
    }
    if (n == 0) break;
    if (gzwrite(gz, buffer.data(), static_cast<unsigned>(n)) != n) {
      error = StreamError(gz);
      break;
    }
  }
  ::close(in);
  if (gzclose(gz) != Z_OK && error.empty()) error = "gzclose error";
  return error;
}

std::string GzipFile::Uncompress(const std::string& source, const std::string& target, const StopCheck& stopped) {
  gzFile gz = gzopen(source.c_str(), "rb");
  if (!gz) return "can't gzopen " + source;
  if (FileCopy::SameFile(source, target)) {
    gzclose(gz);
    return "open error: " + std::to_string(EEXIST);
  }
  int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) {
    std::string error = "open error: " + std::to_string(errno);
    gzclose(gz);
    return error;
  }
  std::string error;
  std::vector<char> buffer(kBlockSize);
  for (;;) {
    if (stopped && stopped()) {
      error = kStopped;
      break;
    }
    int n = gzread(gz, buffer.data(), static_cast<unsigned>(buffer.size()));
    if (n < 0) {
      error = StreamError(gz);
      break;
    }
    if (n == 0) {
      // zlib keeps a stream that ends early as a soft error (the file might
      // still be growing) and reads it as the end: a cut file is damaged.
      int code = Z_OK;
      gzerror(gz, &code);
      if (code != Z_OK) error = StreamError(gz);
      break;
    }
    if (!FileCopy::WriteAll(out, buffer.data(), static_cast<std::size_t>(n))) {
      error = "write error";
      break;
    }
  }
  if (::close(out) != 0 && error.empty()) error = "close error: " + std::to_string(errno);
  if (gzclose(gz) != Z_OK && error.empty()) error = "gzclose error";
  return error;
}

}  // namespace mirvanel
