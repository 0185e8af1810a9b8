// The search object myutil.filefindfirst returns. Each object keeps its own
// search, so walks may nest. The pattern's folder part is read with opendir;
// its last part matches names with "*" (any run) and "?" (one byte), and
// "*.*" matches every name. "." and ".." are never listed.
#pragma once

#include <dirent.h>

#include <cstdint>
#include <string>

#include "plugin/javascript/util/ScriptObjectHolder.h"

namespace mirvanel {

class TFileSearch : public ScriptObjectHolder::Native {
public:
  TFileSearch() = default;
  ~TFileSearch() override;
  TFileSearch(const TFileSearch&) = delete;
  TFileSearch& operator=(const TFileSearch&) = delete;

  // Closes a search still open, then finds the first match.
  bool first(const std::string& pattern);
  bool next();
  void close();

  bool result() const { return result_; }
  bool isdir() const { return isdir_; }
  const std::string& name() const { return name_; }
  std::int64_t size() const { return size_; }
  // Birth time where the file system keeps one, else the last change of the
  // contents; local wall-clock seconds since 1970-01-01.
  std::int64_t unixtime() const { return unixtime_; }

  static bool NameMatches(const std::string& name, const std::string& mask);

  // The script object for a new search over pattern.
  static JSObject* NewObject(JSContext* cx, const std::string& pattern);

private:
  bool advance();

  DIR* dir_ = nullptr;
  std::string folder_;
  std::string mask_;
  bool result_ = false;
  bool isdir_ = false;
  std::string name_;
  std::int64_t size_ = 0;
  std::int64_t unixtime_ = 0;
};

}  // namespace mirvanel
