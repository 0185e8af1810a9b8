// The stored files of the catalogue (table files).
#include "common/TimeHelpers.h"
#include "engine/TSqliteTransaction.h"
#include "engine/Ttistory.h"
#include "platform/TextCodec.h"

namespace mirvanel {
namespace {

// ID is left for SQLite to assign as the INTEGER PRIMARY KEY and is read back through
// LastInsertRowId, and the value columns stay NULL. One prepared statement serves a whole batch,
// reset between rows.
constexpr const char* kInsertFile =
    "insert into files (login_id,filename,size,wdate,categoryid,postid,rcount) values (?,?,?,?,?,?,?)";

// The catalogue keeps dates as wall-clock seconds since 1970 without a time
// zone (DateTimeToUnix), so a date reads back exactly as it was written.
std::int64_t ToCatalogueSeconds(TDateTime d) { return DateTimeToUnix(d); }
TDateTime FromCatalogueSeconds(std::int64_t s) { return UnixToDateTime(s); }

// Every byte up to 0x20 counts as blank, so " a.txt\r\n" becomes "a.txt". UTF-8 lead and
// continuation bytes are at least 0x80, so multi-byte characters at either end are never cut.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

// Names are written as UTF-8, trimmed; bytes that are not UTF-8 are taken as
// code page 949, the only other form a name reaches us in.
std::string NameForCatalogue(std::string_view name) { return FromExchangeText(TrimBlanks(name)); }

// Older rows may hold code page 949 (an earlier rename wrote it).
std::string NameFromCatalogue(std::string_view stored) { return FromExchangeText(stored); }

// A LIKE pattern that finds the word itself anywhere in a name.
std::string ContainsPattern(std::string_view word) {
  // Escapes %, _ and the backslash so that LIKE treats them literally; this matches the escape '\'
  // clause in SearchFiles. For example, "50%_x" becomes "%50\%\_x%".
  std::string p = "%";
  for (char c : word) {
    if (c == '%' || c == '_' || c == '\\') p += '\\';
    p += c;
  }
  p += '%';
  return p;
}

}  // namespace

std::string Ttistory::FileSelect(std::string_view where) {
  // The column order must match the indices 0 to 6 read in ReadFileRows.
  std::string sql = "select ID,filename,size,wdate,categoryid,postid,rcount from files where ";
  sql.append(where);
  return sql;
}

std::vector<Tfilerec> Ttistory::ReadFileRows(TSqliteStatement& st) {
  std::vector<Tfilerec> rows;
  while (st.Step()) {
    Tfilerec r;
    r.ID = st.Int(0);
    // Names are decoded on the way out, so rows in either stored form read back as UTF-8.
    r.filename = NameFromCatalogue(st.Text(1));
    r.size = st.Int64(2);
    r.wdate = FromCatalogueSeconds(st.Int64(3));
    r.categoryid = st.Text(4);
    r.postid = st.Text(5);
    r.rcount = st.Int(6);
    rows.push_back(std::move(r));
  }
  return rows;
}

void Ttistory::InsertFile(TSqliteStatement& st, std::int32_t loginid, const Tfilerec& rec) {
  // Binds in kInsertFile's column order. The name is trimmed and converted, and the date is stored
  // as plain seconds.
  st.Bind(1, loginid)
      .Bind(2, NameForCatalogue(rec.filename))
      .Bind(3, rec.size)
      .Bind(4, ToCatalogueSeconds(rec.wdate))
      .Bind(5, rec.categoryid)
      .Bind(6, rec.postid)
      .Bind(7, rec.rcount);
  st.Step();
  // The reset lets AddFileRows run the same statement again for its next row.
  st.Reset();
}

std::optional<Tfilerec> Ttistory::AddFileRow(const std::string& apiurl, const std::string& userid,
                                             const Tfilerec& rec) {
  // The lock is held from the insert through LastInsertRowId, so no other insert on this
  // connection can change the last row id in between.
  std::lock_guard lock(dbMutex_);
  std::int32_t loginid = FindLoginIdLocked(apiurl, userid);
  // A login id of 0 means the account has no row in the catalogue.
  if (loginid == 0) return std::nullopt;
  TSqliteStatement st = db_.Prepare(kInsertFile);
  InsertFile(st, loginid, rec);
  Tfilerec added = rec;
  added.ID = static_cast<std::int32_t>(db_.LastInsertRowId());
  // The new row appears in the current file list without listing the folder again.
  files_.push_back(added);
  return added;
}

void Ttistory::AddFileRows(const std::vector<Tfilerec>& recs, const std::function<void(int total, int done)>& progress) {
  // The account id is read before the catalogue lock is taken, so the field lock and the catalogue
  // lock are never held at the same time here.
  std::int32_t loginid = LoginId();
  std::lock_guard lock(dbMutex_);
  TSqliteTransaction tx(db_);
  TSqliteStatement st = db_.Prepare(kInsertFile);
  const int total = static_cast<int>(recs.size());
  int done = 0;
  for (const Tfilerec& rec : recs) {
    InsertFile(st, loginid, rec);
    if (progress) progress(total, ++done);
  }
  // Commit is reached only after every row has gone in and every progress call has returned.
  tx.Commit();
}

void Ttistory::DeleteLoginFiles() {
  std::int32_t loginid = LoginId();
  std::lock_guard lock(dbMutex_);
  TSqliteTransaction tx(db_);
  TSqliteStatement st = db_.Prepare("delete from files where login_id=?");
  st.Bind(1, loginid);
  st.Step();
  tx.Commit();
}

void Ttistory::DeleteFileRow(std::int32_t id) {
  std::lock_guard lock(dbMutex_);
  TSqliteStatement st = db_.Prepare("delete from files where id=?");
  st.Bind(1, id);
  st.Step();
}

void Ttistory::SetFileCategory(std::int32_t id, const std::string& categoryid) {
  std::lock_guard lock(dbMutex_);
  TSqliteStatement st = db_.Prepare("update files set categoryid=? where id=?");
  st.Bind(1, categoryid).Bind(2, id);
  st.Step();
}

void Ttistory::RenameFileRow(std::int32_t id, const std::string& filename, TDateTime wdate) {
  std::lock_guard lock(dbMutex_);
  TSqliteTransaction tx(db_);
  TSqliteStatement st = db_.Prepare("update files set filename=?, wdate=? where id=?");
  st.Bind(1, NameForCatalogue(filename)).Bind(2, ToCatalogueSeconds(wdate)).Bind(3, id);
  st.Step();
  tx.Commit();
}

void Ttistory::MoveCategoryFilesToRoot(const std::string& categoryid) {
  // Category ids are the blog's own; another account's folder may share one.
  std::int32_t loginid = LoginId();
  std::lock_guard lock(dbMutex_);
  TSqliteTransaction tx(db_);
  TSqliteStatement st = db_.Prepare("update files set categoryid='0' where categoryid=? and login_id=?");
  st.Bind(1, categoryid).Bind(2, loginid);
  st.Step();
  tx.Commit();
}

void Ttistory::ListCategoryFiles(const std::string& categoryid) {
  std::int32_t loginid = LoginId();
  std::lock_guard lock(dbMutex_);
  // The list is cleared first, so if Prepare throws it stays empty rather than showing another
  // folder's rows.
  files_.clear();
  TSqliteStatement st = db_.Prepare(FileSelect("login_id=? and categoryid=? order by ID"));
  st.Bind(1, loginid).Bind(2, categoryid);
  files_ = ReadFileRows(st);
}

void Ttistory::SearchFiles(const std::string& words) {
  std::vector<std::string> patterns;
  std::string_view rest = words;
  // Splits on single spaces and drops empty or blank pieces, so "  foo  bar" gives the words "foo"
  // and "bar". Each word is converted like a stored name so that it matches UTF-8 rows.
  while (!rest.empty()) {
    size_t blank = rest.find(' ');
    std::string_view word = TrimBlanks(rest.substr(0, blank));
    if (!word.empty()) patterns.push_back(ContainsPattern(NameForCatalogue(word)));
    rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank + 1);
  }

  std::int32_t loginid = LoginId();
  std::lock_guard lock(dbMutex_);
  files_.clear();
  // No word at all would otherwise list every file of the account.
  if (patterns.empty()) return;
  // For two words the query reads "... where (filename like ? escape '\') and (filename like ?
  // escape '\') and (login_id=?) order by ID limit 500". The patterns are bound to 1..k and the
  // login id to k+1.
  std::string sql = FileSelect("");
  for (size_t i = 0; i < patterns.size(); ++i) sql += "(filename like ? escape '\\') and ";
  sql += "(login_id=?) order by ID limit " + std::to_string(kSearchLimit);
  TSqliteStatement st = db_.Prepare(sql);
  int n = 1;
  for (const std::string& p : patterns) st.Bind(n++, p);
  st.Bind(n, loginid);
  files_ = ReadFileRows(st);
}

std::vector<Tfilerec> Ttistory::FileList() const {
  // Returns a copy, so callers can read it while another thread refills files_.
  std::lock_guard lock(dbMutex_);
  return files_;
}

}  // namespace mirvanel
