// One prepared statement. Values only ever reach SQL through Bind, so no text a
// user or a blog supplies can change what a statement does.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace mirvanel {

class TSqliteStatement {
public:
  TSqliteStatement(sqlite3* db, std::string_view sql);  // throws ESqliteError
  ~TSqliteStatement();
  TSqliteStatement(TSqliteStatement&& other) noexcept;
  TSqliteStatement& operator=(TSqliteStatement&&) = delete;
  TSqliteStatement(const TSqliteStatement&) = delete;
  TSqliteStatement& operator=(const TSqliteStatement&) = delete;

  // Parameters count from 1, as in SQL.
  TSqliteStatement& Bind(int index, std::string_view text);
  TSqliteStatement& Bind(int index, std::int64_t value);
  TSqliteStatement& Bind(int index, int value) { return Bind(index, static_cast<std::int64_t>(value)); }

  // True while a row is ready; false when done. Errors throw ESqliteError.
  bool Step();
  // Ready for new bindings; the old ones are cleared.
  void Reset();

  // Columns count from 0. NULL reads as "" or 0.
  std::string Text(int column) const;
  std::int64_t Int64(int column) const;
  int Int(int column) const { return static_cast<int>(Int64(column)); }

private:
  [[noreturn]] void Fail(int rc) const;

  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace mirvanel
