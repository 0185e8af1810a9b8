/*
 * Wraps one sqlite3 connection handle. Open creates the file with owner-only mode before SQLite
 * opens it, and Close releases it. Exec, Prepare and TableExists each build a TSqliteStatement on
 * that same handle.
 */
#include "engine/TSqlite.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace mirvanel {

TSqlite::~TSqlite() { Close(); }

void TSqlite::Open(const std::string& path) {
  // Any earlier connection is closed first, so calling Open again reopens instead of leaking the
  // old handle.
  Close();
  // SQLite would create the file with its default mode (world-readable); make
  // it ourselves first. Journals take the database file's mode.
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    // errno is saved before any other call can overwrite it.
    int err = errno;
    throw ESqliteError(SQLITE_CANTOPEN, "unable to open database file: " + path + ": " + std::strerror(err));
  }
  ::close(fd);

  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                           nullptr);
  if (rc != SQLITE_OK) {
    // sqlite3_open_v2 can hand back a handle even on failure; its message is more specific than
    // the code's, and the handle must still be closed.
    std::string msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    sqlite3_close(db);
    throw ESqliteError(rc, msg + ": " + path);
  }
  // Errors then carry extended codes, such as SQLITE_CONSTRAINT_UNIQUE rather than plain
  // SQLITE_CONSTRAINT.
  sqlite3_extended_result_codes(db, 1);
  db_ = db;
}

void TSqlite::Close() {
  if (!db_) return;
  // sqlite3_close_v2 defers the real close until every outstanding statement is finalized.
  sqlite3_close_v2(db_);
  db_ = nullptr;
}

void TSqlite::SetBusyTimeout(int milliseconds) { sqlite3_busy_timeout(db_, milliseconds); }

void TSqlite::Exec(std::string_view sql) {
  TSqliteStatement st(db_, sql);
  // Any rows are discarded; an error throws from Step.
  while (st.Step()) {
  }
}

TSqliteStatement TSqlite::Prepare(std::string_view sql) { return TSqliteStatement(db_, sql); }

std::int64_t TSqlite::LastInsertRowId() const { return sqlite3_last_insert_rowid(db_); }

bool TSqlite::InTransaction() const { return db_ && sqlite3_get_autocommit(db_) == 0; }

bool TSqlite::TableExists(std::string_view name) {
  // Matched without regard to case, as SQLite treats table names.
  TSqliteStatement st(db_, "select 1 from sqlite_master where type='table' and name=? collate nocase");
  st.Bind(1, name);
  return st.Step();
}

}  // namespace mirvanel
