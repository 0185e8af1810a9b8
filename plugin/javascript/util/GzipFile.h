// gzip compression and expansion of whole files on zlib. Each returns the
// error text, empty on success. A source and target that are the same file
// (or hard links of it) fail before anything is opened for writing.
#pragma once

#include <functional>
#include <string>

namespace mirvanel {

class GzipFile {
public:
  static constexpr std::size_t kBlockSize = 16384;
  using StopCheck = std::function<bool()>;

  // level outside 1-9 compresses at 6.
  static std::string Compress(const std::string& source, const std::string& target, int level,
                              const StopCheck& stopped = {});
  // Nothing is done when the source cannot be opened; a source that is no
  // gzip stream is copied as it is. Every member must end with its trailer:
  // a source cut anywhere gives "<source>: unexpected end of file", and the
  // target keeps what was expanded before the error.
  static std::string Uncompress(const std::string& source, const std::string& target,
                                const StopCheck& stopped = {});
};

}  // namespace mirvanel
