// The accounts kept in the catalogue (table login).
#include <charconv>

#include "common/FieldScrambler.h"
#include "engine/TSimpleConfig.h"
#include "engine/TSqliteTransaction.h"
#include "engine/TagValue.h"
#include "engine/Ttistory.h"

namespace mirvanel {
namespace {

// The split size is one tagged entry in the value2 column under this name, beside any other tags
// the column holds.
constexpr const char* kSplitSizeTag = "uploadfragsize";
constexpr std::int32_t kDefaultSplitSize = 6;

// Saved passwords are scrambled with the program's fixed key, so only the
// account's own copy of the program reads them back.
std::string StoredPassword(const std::string& plain) {
  // With saving turned off the row gets an empty password, so the plain text is never written to
  // the catalogue.
  return TSimpleConfig::Instance().savepassword ? EncryptStr(plain, kScrambleKey) : std::string();
}

std::int32_t SplitSizeOf(const std::string& value2) {
  std::string digits = GetTagValue(value2, kSplitSizeTag, "6");
  std::int32_t n = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  // Anything but a whole number gives the default: "12" gives 12, while "12x", an empty value or a
  // number beyond 32 bits gives 6.
  if (ec != std::errc() || end != digits.data() + digits.size()) return kDefaultSplitSize;
  return n;
}

}  // namespace

// Returns 0 when no row matches, which FindOrAddLogin takes as the sign to insert. The caller must
// hold dbMutex_.
std::int32_t Ttistory::FindLoginIdLocked(const std::string& apiurl, const std::string& userid) {
  TSqliteStatement st = db_.Prepare("select ID from login where apiurl=? and userid=?");
  st.Bind(1, apiurl).Bind(2, userid);
  return st.Step() ? st.Int(0) : 0;
}

std::int32_t Ttistory::FindLoginId(const std::string& apiurl, const std::string& userid) {
  std::lock_guard lock(dbMutex_);
  return FindLoginIdLocked(apiurl, userid);
}

std::int32_t Ttistory::FindOrAddLogin() {
  TtistoryAccount a = Account();
  std::int32_t id;
  {
    // Lookup and insert share one hold of dbMutex_, so two callers cannot both add the same
    // account.
    std::lock_guard lock(dbMutex_);
    id = FindLoginIdLocked(a.apiurl, a.userid);
    if (id == 0) {
      // The split size goes in with the row: the login that added it saved
      // the size before the row existed.
      const std::string value2 =
          a.splitsize > 0 ? SetTagValue({}, kSplitSizeTag, std::to_string(a.splitsize)) : std::string();
      TSqliteTransaction tx(db_);
      TSqliteStatement st =
          db_.Prepare("insert into login (apiurl,loginurl,userid,password,value2) values (?,?,?,?,?)");
      st.Bind(1, a.apiurl).Bind(2, a.loginurl).Bind(3, a.userid).Bind(4, StoredPassword(a.password)).Bind(5, value2);
      st.Step();
      // Read before the commit with dbMutex_ still held, so no other insert through this object
      // can change the last row id.
      id = static_cast<std::int32_t>(db_.LastInsertRowId());
      tx.Commit();
    }
  }
  // dbMutex_ is already released here, so the two locks are never held together.
  std::lock_guard lock(fieldsMutex_);
  loginid_ = id;
  return id;
}

// Appends to list without clearing it, in ID order; a row without a usable split size tag comes
// back with 6.
void Ttistory::LoadLogins(std::vector<Tloginrec>& list) {
  std::lock_guard lock(dbMutex_);
  TSqliteStatement st = db_.Prepare("select ID,apiurl,loginurl,userid,password,value2 from login order by ID");
  while (st.Step()) {
    Tloginrec r;
    r.ID = st.Int(0);
    r.apiurl = st.Text(1);
    r.loginurl = st.Text(2);
    r.userid = st.Text(3);
    r.password = DecryptStr(st.Text(4), kScrambleKey);
    r.splitsize = SplitSizeOf(st.Text(5));
    list.push_back(std::move(r));
  }
}

void Ttistory::SaveLogin(const Tloginrec& rec) {
  std::lock_guard lock(dbMutex_);
  TSqliteStatement find = db_.Prepare("select ID,value2 from login where apiurl=? and userid=?");
  find.Bind(1, rec.apiurl).Bind(2, rec.userid);
  // Only an existing row found by apiurl and userid is updated, and those two fields never change;
  // an unknown account is left alone.
  if (!find.Step()) return;
  std::int32_t id = find.Int(0);
  // Other tags in value2 are kept; only the split size entry is set.
  std::string value2 = SetTagValue(find.Text(1), kSplitSizeTag, std::to_string(rec.splitsize));

  TSqliteTransaction tx(db_);
  TSqliteStatement up = db_.Prepare("update login set loginurl=?, password=?, value2=? where id=?");
  up.Bind(1, rec.loginurl).Bind(2, StoredPassword(rec.password)).Bind(3, value2).Bind(4, id);
  up.Step();
  tx.Commit();
}

int Ttistory::DeleteLogin(std::int32_t id) {
  std::lock_guard lock(dbMutex_);
  TSqliteStatement has = db_.Prepare("select 1 from files where login_id=? limit 1");
  has.Bind(1, id);
  // Returns 1 and deletes nothing while any file row still belongs to the login; 0 otherwise, also
  // when no login has that id.
  if (has.Step()) return 1;
  TSqliteTransaction tx(db_);
  TSqliteStatement del = db_.Prepare("delete from login where id=?");
  del.Bind(1, id);
  del.Step();
  tx.Commit();
  return 0;
}

std::string Ttistory::GetPlaceId() {
  TtistoryAccount a = Account();
  return GetPlaceId(a.apiurl, a.userid);
}

// value1 holds the place id; an unknown account gives an empty string.
std::string Ttistory::GetPlaceId(const std::string& apiurl, const std::string& userid) {
  std::lock_guard lock(dbMutex_);
  TSqliteStatement st = db_.Prepare("select value1 from login where apiurl=? and userid=?");
  st.Bind(1, apiurl).Bind(2, userid);
  return st.Step() ? st.Text(0) : std::string();
}

// Updates by apiurl and userid outside a transaction; with no matching row nothing changes.
void Ttistory::SetPlaceId(const std::string& postid) {
  TtistoryAccount a = Account();
  std::lock_guard lock(dbMutex_);
  TSqliteStatement st = db_.Prepare("update login set value1=? where apiurl=? and userid=?");
  st.Bind(1, postid).Bind(2, a.apiurl).Bind(3, a.userid);
  st.Step();
}

}  // namespace mirvanel
