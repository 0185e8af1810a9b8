// A transaction for one multi-row change that joins one already open on the
// connection instead of committing it early, so an outer caller can make
// several changes land together.
#pragma once

#include "engine/TSqlite.h"

namespace mirvanel {

class TSqliteTransaction {
public:
  explicit TSqliteTransaction(TSqlite& db) : db_(db), began_(!db.InTransaction()) {
    if (began_) db_.Exec("BEGIN TRANSACTION");
  }
  // Without Commit (an exception on the way) everything open is rolled back,
  // an outer transaction included: half of a replacement must never stay.
  ~TSqliteTransaction() {
    if (done_ || !db_.InTransaction()) return;
    try {
      db_.Exec("ROLLBACK");
    } catch (...) {
    }
  }
  TSqliteTransaction(const TSqliteTransaction&) = delete;
  TSqliteTransaction& operator=(const TSqliteTransaction&) = delete;

  // Commits when this scope began the transaction; a joined one is left open
  // for its owner.
  void Commit() {
    if (began_) db_.Exec("COMMIT");
    done_ = true;
  }

private:
  TSqlite& db_;
  bool began_;
  bool done_ = false;
};

}  // namespace mirvanel
