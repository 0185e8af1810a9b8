/*
 * Opens the local SQLite catalogue, creating its files and login tables when they are missing, and
 * keeps the logged-in account's fields. Catalogue work is serialised on the recursive dbMutex_,
 * and the account fields and category list on fieldsMutex_. The constructor opens the catalogue,
 * so every later call finds the connection and both tables ready. Getters return copies taken
 * under the field lock, so a caller never keeps a reference that another thread may overwrite.
 */
#include "engine/Ttistory.h"

#include <strings.h>

#include "platform/Folders.h"

namespace mirvanel {
namespace {

// Existing catalogues and their backups were made by exactly these statements;
// they must stay as they are so every copy reads every other copy's file.
constexpr const char* kCreateFiles =
    "CREATE TABLE files ([ID] INTEGER PRIMARY KEY,[login_id] INTEGER NULL,[filename] TEXT,[size] INTEGER "
    "NULL,[wdate] INTEGER NULL,[categoryid] VARCHAR (20),[postid] VARCHAR (20),[rcount] INTEGER NULL,[value1] "
    "VARCHAR (200),[value2] VARCHAR (200),[value3] TEXT);";
constexpr const char* kCreateLogin =
    "CREATE TABLE login ([ID] INTEGER PRIMARY KEY,[apiurl] VARCHAR (50),[loginurl] VARCHAR (50),[userid] "
    "VARCHAR (50),[password] VARCHAR (50),[value1] VARCHAR (200),[value2] VARCHAR (200));";

}  // namespace

// An empty path selects "main.db" in the data folder, so the default and an explicit path go
// through the same code.
Ttistory::Ttistory(const std::string& cataloguePath)
    : cataloguePath_(cataloguePath.empty() ? DefaultCataloguePath() : cataloguePath) {
  OpenCatalogue();
}

Ttistory::~Ttistory() = default;

std::string Ttistory::DefaultCataloguePath() { return DataFolder() + "/main.db"; }

void Ttistory::OpenCatalogue() {
  std::lock_guard lock(dbMutex_);
  db_.Open(cataloguePath_);
  // Another connection writing to the file, such as a backup's own connection or another program,
  // makes calls wait up to kBusyTimeoutMs before they fail.
  db_.SetBusyTimeout(kBusyTimeoutMs);
  // Every stored file commits its own row: with a write-ahead log a commit
  // needs no disk flush, and a crash of the program still loses nothing
  // committed (only a power cut may take back the last rows, never corrupt).
  db_.Exec("PRAGMA journal_mode=WAL");
  db_.Exec("PRAGMA synchronous=NORMAL");
  // Each table is checked on its own, so an existing catalogue keeps its rows and a file that
  // lacks only one table gets just that table.
  if (!db_.TableExists("files")) db_.Exec(kCreateFiles);
  if (!db_.TableExists("login")) db_.Exec(kCreateLogin);
}

void Ttistory::SetTransaction(bool on) {
  std::lock_guard lock(dbMutex_);
  // Calling this twice with on opens only one transaction, and off with none open does nothing.
  // The lock is released on return, so every write on this connection joins the open transaction
  // until it is turned off.
  if (on) {
    if (!db_.InTransaction()) db_.Exec("BEGIN TRANSACTION");
  } else {
    if (db_.InTransaction()) db_.Exec("COMMIT");
  }
}

// --- Account fields ---

void Ttistory::SetLogin(const std::string& apiurl, const std::string& loginurl, const std::string& userid,
                        const std::string& password, std::int32_t splitsize) {
  // Leaves loginid_ and the blog fields untouched.
  std::lock_guard lock(fieldsMutex_);
  apiurl_ = apiurl;
  loginurl_ = loginurl;
  userid_ = userid;
  password_ = password;
  splitsize_ = splitsize;
}

void Ttistory::SetAccount(const TtistoryAccount& account) {
  // Runs before the field lock is taken, so that lock is not held while it works.
  ForgetAdminLogin();
  std::lock_guard lock(fieldsMutex_);
  loginid_ = account.loginid;
  apiurl_ = account.apiurl;
  loginurl_ = account.loginurl;
  userid_ = account.userid;
  password_ = account.password;
  splitsize_ = account.splitsize;
  blogurl_ = account.blogurl;
  blogid_ = account.blogid;
  blogname_ = account.blogname;
}

TtistoryAccount Ttistory::Account() const {
  // Taking every field under one lock means the copy never mixes the fields of two accounts.
  std::lock_guard lock(fieldsMutex_);
  TtistoryAccount a;
  a.loginid = loginid_;
  a.apiurl = apiurl_;
  a.loginurl = loginurl_;
  a.userid = userid_;
  a.password = password_;
  a.splitsize = splitsize_;
  a.blogurl = blogurl_;
  a.blogid = blogid_;
  a.blogname = blogname_;
  return a;
}

std::string Ttistory::ApiUrl() const {
  std::lock_guard lock(fieldsMutex_);
  return apiurl_;
}

std::string Ttistory::UserId() const {
  std::lock_guard lock(fieldsMutex_);
  return userid_;
}

std::string Ttistory::BlogUrl() const {
  std::lock_guard lock(fieldsMutex_);
  return blogurl_;
}

std::string Ttistory::BlogId() const {
  std::lock_guard lock(fieldsMutex_);
  return blogid_;
}

std::string Ttistory::BlogName() const {
  std::lock_guard lock(fieldsMutex_);
  return blogname_;
}

std::int32_t Ttistory::LoginId() const {
  std::lock_guard lock(fieldsMutex_);
  return loginid_;
}

std::int32_t Ttistory::SplitSize() const {
  std::lock_guard lock(fieldsMutex_);
  return splitsize_;
}

// --- Categories ---

std::vector<Tcategory> Ttistory::Categories() const {
  std::lock_guard lock(fieldsMutex_);
  return categories_;
}

std::string Ttistory::CategoryNameById(std::string_view id) const {
  std::lock_guard lock(fieldsMutex_);
  for (const Tcategory& c : categories_)
    if (c.id.size() == id.size() && strncasecmp(c.id.data(), id.data(), id.size()) == 0) return c.name;
  return {};
}

}  // namespace mirvanel
