/*
 * Wraps one sqlite3_stmt. The constructor prepares it or throws, Bind and Step throw through Fail
 * with the connection's message, and the destructor finalizes it. A moved-from statement holds a
 * null stmt_, and sqlite3_finalize on null does nothing, so only the new owner finalizes.
 */
#include "engine/TSqliteStatement.h"

#include <sqlite3.h>

#include "engine/ESqliteError.h"

namespace mirvanel {

TSqliteStatement::TSqliteStatement(sqlite3* db, std::string_view sql) : db_(db) {
  // Passing the size means sql need not end in a NUL; only its first statement is compiled and any
  // tail is ignored.
  int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
  if (rc != SQLITE_OK) {
    // The partly built statement is released and nulled, so the destructor finalizes nothing.
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    Fail(rc);
  }
}

TSqliteStatement::~TSqliteStatement() { sqlite3_finalize(stmt_); }

TSqliteStatement::TSqliteStatement(TSqliteStatement&& other) noexcept : db_(other.db_), stmt_(other.stmt_) {
  other.stmt_ = nullptr;
}

void TSqliteStatement::Fail(int rc) const {
  // The connection's message belongs to the last failing call on it; callers
  // hold the catalogue lock, so no other thread can have replaced it.
  const char* msg = db_ ? sqlite3_errmsg(db_) : nullptr;
  // An empty or missing connection message falls back to SQLite's generic text for rc.
  throw ESqliteError(rc, msg && *msg ? msg : sqlite3_errstr(rc));
}

TSqliteStatement& TSqliteStatement::Bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the viewed text may end right after this
  // call.
  int rc = sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  if (rc != SQLITE_OK) Fail(rc);
  return *this;
}

TSqliteStatement& TSqliteStatement::Bind(int index, std::int64_t value) {
  int rc = sqlite3_bind_int64(stmt_, index, value);
  if (rc != SQLITE_OK) Fail(rc);
  return *this;
}

bool TSqliteStatement::Step() {
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  Fail(rc);
}

void TSqliteStatement::Reset() {
  // Reset rewinds the statement; clear_bindings sets every parameter back to NULL.
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

std::string TSqliteStatement::Text(int column) const {
  const unsigned char* p = sqlite3_column_text(stmt_, column);
  // A NULL column gives a null pointer, read as "".
  if (!p) return {};
  // The byte count is taken after the text call, so embedded NULs survive and the length matches
  // the converted text.
  return std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(sqlite3_column_bytes(stmt_, column)));
}

std::int64_t TSqliteStatement::Int64(int column) const { return sqlite3_column_int64(stmt_, column); }

}  // namespace mirvanel
