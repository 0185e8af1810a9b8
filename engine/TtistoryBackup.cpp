// The catalogue backup made before a rebuild replaces an account's rows.
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "common/FileHelpers.h"
#include "common/LocalDateText.h"
#include "engine/Ttistory.h"

namespace mirvanel {
namespace {

// "yyyy-mm-dd", local.
std::string LocalDay() { return FormatLocalDateTime(LocalNow()).substr(0, 10); }

// A connection closed on every path out.
struct Connection {
  sqlite3* db = nullptr;
  ~Connection() { sqlite3_close_v2(db); }
};

// Copies source into the empty file at target, page by page in one read
// transaction of its own. A connection of its own sees only committed data,
// so an open transaction of the catalogue (or of another program) is not in
// the copy. Empty on success, else the reason.
std::string CopyDatabase(const std::string& source, const std::string& target, int busyMs) {
  Connection from, to;
  if (sqlite3_open_v2(source.c_str(), &from.db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
    return (from.db ? sqlite3_errmsg(from.db) : "out of memory") + (": " + source);
  if (sqlite3_open_v2(target.c_str(), &to.db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
    return (to.db ? sqlite3_errmsg(to.db) : "out of memory") + (": " + target);
  sqlite3_backup* backup = sqlite3_backup_init(to.db, "main", from.db, "main");
  if (!backup) return sqlite3_errmsg(to.db) + (": " + target);
  // -1: every page in one step, so the copy is one consistent state. A writer
  // that is committing holds the file a moment; wait for it as other
  // catalogue calls do.
  int rc;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(busyMs);
  while ((rc = sqlite3_backup_step(backup, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED) {
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  const int finish = sqlite3_backup_finish(backup);
  if (rc != SQLITE_DONE) return sqlite3_errstr(rc) + (": " + source);
  if (finish != SQLITE_OK) return sqlite3_errmsg(to.db) + (": " + target);
  return {};
}

}  // namespace

std::string Ttistory::BackupFolder() const {
  return std::filesystem::path(cataloguePath_).parent_path().append("backup").string();
}

std::string Ttistory::BackupCatalogue(std::string& error) {
  error.clear();
  std::lock_guard lock(dbMutex_);
  const std::string folder = BackupFolder();
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec || !std::filesystem::is_directory(folder)) {
    error = (ec ? ec.message() : std::strerror(ENOTDIR)) + (": " + folder);
    return {};
  }
  std::string path;
  int fd = -1;
  // Claim the name, so a file that appears meanwhile is never overwritten;
  // owner-only, as the catalogue holds account data.
  for (int tries = 0; fd < 0 && tries < 100; ++tries) {
    GetUniqueFileName(folder + "/main_" + LocalDay() + ".db", path);
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    error = std::strerror(errno) + (": " + path);
    return {};
  }
  ::close(fd);
  error = CopyDatabase(cataloguePath_, path, kBusyTimeoutMs);
  if (!error.empty()) {
    // Nothing half-made stays behind to pass for a backup.
    ::unlink(path.c_str());
    ::unlink((path + "-journal").c_str());
    return {};
  }
  return path;
}

}  // namespace mirvanel
