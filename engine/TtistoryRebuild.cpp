// Replacing an account's catalogue rows after a rebuild from the blog.
#include "engine/Ttistory.h"

namespace mirvanel {
namespace {

// A savepoint instead of a plain transaction: outside any transaction it is
// one; inside one the window left open, a failure takes back only the
// replacement and the outer work stays.
class Savepoint {
public:
  explicit Savepoint(TSqlite& db) : db_(db) { db_.Exec("SAVEPOINT rebuild"); }
  ~Savepoint() {
    if (released_) return;
    try {
      db_.Exec("ROLLBACK TO rebuild");
      db_.Exec("RELEASE rebuild");
    } catch (...) {
    }
  }
  Savepoint(const Savepoint&) = delete;
  Savepoint& operator=(const Savepoint&) = delete;
  void Release() {
    db_.Exec("RELEASE rebuild");
    released_ = true;
  }

private:
  TSqlite& db_;
  bool released_ = false;
};

}  // namespace

bool Ttistory::ReplaceLoginFiles(std::int32_t loginid, const std::vector<Tfilerec>& recs,
                                 const std::function<bool(int total, int done)>& progress) {
  // Held throughout: no other statement may land inside the replacement and
  // be rolled back with it, and no reader sees the account half replaced.
  std::lock_guard lock(dbMutex_);
  Savepoint sp(db_);
  TSqliteStatement remove = db_.Prepare("delete from files where login_id=?");
  remove.Bind(1, loginid);
  remove.Step();
  TSqliteStatement insert =
      db_.Prepare("insert into files (login_id,filename,size,wdate,categoryid,postid,rcount) values (?,?,?,?,?,?,?)");
  const int total = static_cast<int>(recs.size());
  int done = 0;
  for (const Tfilerec& rec : recs) {
    InsertFile(insert, loginid, rec);
    if (progress && !progress(total, ++done)) return false;
  }
  sp.Release();
  return true;
}

}  // namespace mirvanel
