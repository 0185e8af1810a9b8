// A connection to one SQLite database file. Not locked by itself: its owner
// serialises every use (the catalogue is shared by the GUI and worker threads).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/ESqliteError.h"
#include "engine/TSqliteStatement.h"

struct sqlite3;

namespace mirvanel {

class TSqlite {
public:
  TSqlite() = default;
  ~TSqlite();
  TSqlite(const TSqlite&) = delete;
  TSqlite& operator=(const TSqlite&) = delete;

  // Opens the file, creating it readable by its owner only (it holds account
  // data). Throws ESqliteError.
  void Open(const std::string& path);
  void Close();
  bool IsOpen() const { return db_ != nullptr; }

  void SetBusyTimeout(int milliseconds);

  // A statement without values (schema, BEGIN, COMMIT, ...).
  void Exec(std::string_view sql);
  TSqliteStatement Prepare(std::string_view sql);

  std::int64_t LastInsertRowId() const;
  // True while a transaction begun on this connection is open.
  bool InTransaction() const;
  bool TableExists(std::string_view name);

  sqlite3* Handle() const { return db_; }

private:
  sqlite3* db_ = nullptr;
};

}  // namespace mirvanel
