// Replacing an account's catalogue rows after a rebuild from the blog.
#include "engine/Ttistory.h"

#include <unordered_set>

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

std::vector<Ttistory::RowKey> Ttistory::LoginFileKeys(std::int32_t loginid) {
  std::lock_guard lock(dbMutex_);
  TSqliteStatement st = db_.Prepare("select ID,postid from files where login_id=?");
  st.Bind(1, loginid);
  std::vector<RowKey> keys;
  while (st.Step()) keys.push_back({st.Int(0), st.Text(1)});
  return keys;
}

bool Ttistory::ReplaceLoginFiles(std::int32_t loginid, const std::vector<RowKey>& seen,
                                 const std::vector<Tfilerec>& recs,
                                 const std::function<bool(int total, int done)>& progress) {
  // Held throughout: no other statement may land inside the replacement and
  // be rolled back with it, and no reader sees the account half replaced.
  std::lock_guard lock(dbMutex_);
  Savepoint sp(db_);
  // The postid too: an ID freed and taken again by a new row is not the row seen.
  TSqliteStatement remove = db_.Prepare("delete from files where login_id=? and ID=? and ifnull(postid,'')=?");
  for (const RowKey& key : seen) {
    remove.Reset();
    remove.Bind(1, loginid).Bind(2, key.ID).Bind(3, key.postid);
    remove.Step();
  }
  std::unordered_set<std::string> kept;
  TSqliteStatement left = db_.Prepare("select postid from files where login_id=?");
  left.Bind(1, loginid);
  while (left.Step()) kept.insert(left.Text(0));

  TSqliteStatement insert =
      db_.Prepare("insert into files (login_id,filename,size,wdate,categoryid,postid,rcount) values (?,?,?,?,?,?,?)");
  const int total = static_cast<int>(recs.size());
  int done = 0;
  for (const Tfilerec& rec : recs) {
    if (!kept.count(rec.postid)) InsertFile(insert, loginid, rec);
    if (progress && !progress(total, ++done)) return false;
  }
  sp.Release();
  return true;
}

}  // namespace mirvanel
