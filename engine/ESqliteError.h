// A failed catalogue statement. Carries SQLite's own message so the window that
// shows it tells the user what the database said.
#pragma once

#include <stdexcept>
#include <string>

namespace mirvanel {

class ESqliteError : public std::runtime_error {
public:
  ESqliteError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}

  // SQLite's result code (SQLITE_BUSY, SQLITE_CORRUPT, ...).
  int code() const noexcept { return code_; }

private:
  int code_;
};

}  // namespace mirvanel
