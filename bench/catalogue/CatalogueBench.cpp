// How much the catalogue object costs over SQLite itself: each operation beside
// the same statement run directly through the sqlite3 C API on the same file.
// Goal: ratio <= 1.2. Run by hand: build/bench/bench_catalogue [rows]
#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/Ttistory.h"

using namespace mirvanel;

namespace {

// The API address given to every SetLogin call; the two accounts below differ only in their user
// name.
const char* kApi = "http://bench.example/api";
// The column order here sets the indices DirectSelect reads, 0 to 6, in the order of Row's fields.
const char* kFileColumns = "ID,filename,size,wdate,categoryid,postid,rcount";

// One selected row as the direct side builds it; wdate is kept as the integer stored in the table.
struct Row {
  int id;
  std::string filename;
  long long size;
  long long wdate;
  std::string categoryid, postid;
  int rcount;
};

// The name cycles through seven words, and every 97th row gets " rare.zip". For example, i = 194
// takes words[5] and gives "draft 194 rare.zip". Every name ends in .zip, so a "zip" word matches
// all rows.
std::string Name(int i) {
  static const char* words[] = {"holiday", "report", "\xEC\x82\xAC\xEC\xA7\x84", "music", "backup", "draft", "scan"};
  std::string n = words[i % 7];
  n += ' ';
  n += std::to_string(i);
  n += (i % 97 == 0) ? " rare.zip" : ".zip";
  return n;
}

// categoryid is i % 50, so category "7" holds 2% of the rows. wdate grows by 1/1000 per row, so i
// = 2500 gives 46002.5.
Tfilerec Rec(int i) {
  Tfilerec r;
  r.filename = Name(i);
  r.size = 1000 + i;
  r.wdate = 46000 + i / 1000.0;
  r.categoryid = std::to_string(i % 50);
  r.postid = std::to_string(100000 + i);
  r.rcount = 1 + i % 9;
  return r;
}

// Returns the mean milliseconds per call over calls back-to-back runs, measured on the steady
// clock.
double Ms(const std::function<void()>& f, int calls) {
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < calls; ++i) f();
  auto t1 = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::milli>(t1 - t0).count() / calls;
}

// Reads every row the way the catalogue does, minus the catalogue.
std::vector<Row> DirectSelect(sqlite3* db, const std::string& sql, const std::vector<std::string>& texts, int loginid,
                              bool loginFirst = false) {
  // loginFirst chooses where the login id is bound. The list query binds it as parameter 1. The
  // search query binds it after its texts, so with two texts it goes to parameter 3.
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
  int n = 1;
  if (loginFirst) sqlite3_bind_int(st, n++, loginid);
  for (const auto& t : texts) sqlite3_bind_text(st, n++, t.c_str(), -1, SQLITE_TRANSIENT);
  if (!loginFirst) sqlite3_bind_int(st, n, loginid);
  std::vector<Row> rows;
  while (sqlite3_step(st) == SQLITE_ROW) {
    // A NULL text column becomes an empty string, because its byte count is then 0.
    auto text = [&](int c) {
      const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
      return std::string(p ? p : "", sqlite3_column_bytes(st, c));
    };
    rows.push_back(Row{sqlite3_column_int(st, 0), text(1), sqlite3_column_int64(st, 2), sqlite3_column_int64(st, 3),
                       text(4), text(5), sqlite3_column_int(st, 6)});
  }
  sqlite3_finalize(st);
  return rows;
}

void DirectInsert(sqlite3* db, const std::vector<Tfilerec>& recs, int loginid) {
  // All rows go into one transaction, and a single statement is reset and rebound for each record.
  sqlite3_exec(db, "BEGIN TRANSACTION", nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db,
                     "insert into files (login_id,filename,size,wdate,categoryid,postid,rcount) values (?,?,?,?,?,?,?)",
                     -1, &st, nullptr);
  for (const Tfilerec& r : recs) {
    sqlite3_bind_int(st, 1, loginid);
    sqlite3_bind_text(st, 2, r.filename.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(st, 3, r.size);
    // Converts the day-count wdate to seconds. For example, 46000 gives (46000 - 25569) * 86400 =
    // 1765238400.
    sqlite3_bind_int64(st, 4, static_cast<long long>((r.wdate - 25569.0) * 86400.0));
    sqlite3_bind_text(st, 5, r.categoryid.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 6, r.postid.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(st, 7, r.rcount);
    sqlite3_step(st);
    // The reset lets the same prepared statement run again; the next pass overwrites every
    // binding.
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

// Both sides warmed up once, then timed in turns; the best of the turns counts,
// so page-cache state and the order of runs do not decide the ratio.
void Compare(const char* what, const std::function<void()>& ours, const std::function<void()>& direct, int calls) {
  // These untimed first calls warm up both sides before the turns below.
  ours();
  direct();
  double bestOurs = 1e300, bestDirect = 1e300;
  for (int turn = 0; turn < 3; ++turn) {
    bestOurs = std::min(bestOurs, Ms(ours, calls));
    bestDirect = std::min(bestDirect, Ms(direct, calls));
  }
  double ratio = bestOurs / bestDirect;
  std::printf("%-34s %9.3f ms/call   sqlite3 %9.3f ms/call   ratio %.2f%s\n", what, bestOurs, bestDirect, ratio,
              ratio <= 1.2 ? "" : "  (goal 1.2)");
}

}  // namespace

int main(int argc, char** argv) {
  // The first argument gives the row count through atoi; without one it is 100000.
  const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
  const char* tmp = getenv("TMPDIR");
  // mkdtemp replaces the trailing XXXXXX in place, which is why dir's own buffer is passed.
  std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/bench-catalogue-XXXXXX";
  if (!mkdtemp(dir.data())) return 1;
  std::string path = dir + "/main.db";

  {
    // t and db live only inside this block, so both are closed before the directory is removed.
    Ttistory t(path);
    t.SetLogin(kApi, "", "bench", "", 6);
    int loginid = t.FindOrAddLogin();
    std::vector<Tfilerec> recs;
    for (int i = 0; i < rows; ++i) recs.push_back(Rec(i));
    t.AddFileRows(recs);
    // The account under test shares the table with another one.
    t.SetLogin(kApi, "", "other", "", 6);
    int other = t.FindOrAddLogin();
    // The insert batch is the first min(rows, 20000) records. Each AddFileRows or DirectInsert
    // call adds them again, so the table grows during the turns.
    std::vector<Tfilerec> batch(recs.begin(), recs.begin() + std::min(rows, 20000));

    sqlite3* db = nullptr;
    // A second connection to the same file gives the direct side its own handle.
    sqlite3_open(path.c_str(), &db);
    std::printf("catalogue of %d rows\n", rows);

    // Returns to the bench account before the read comparisons, whose direct side is given
    // loginid.
    t.SetLogin(kApi, "", "bench", "", 6);
    t.FindOrAddLogin();
    std::string select = std::string("select ") + kFileColumns + " from files where ";
    const int calls = 10;

    Compare("ListCategoryFiles (2% of rows)", [&] { t.ListCategoryFiles("7"); },
            [&] { DirectSelect(db, select + "login_id=? and categoryid=? order by ID", {"7"}, loginid, true); }, calls);

    // The words are ANDed as LIKE patterns, and at most 500 rows come back.
    std::string search = select + "(filename like ? escape '\\') and (filename like ? escape '\\') and (login_id=?) "
                                  "order by ID limit 500";
    Compare("SearchFiles two words, few hits", [&] { t.SearchFiles("rare zip"); },
            [&] { DirectSelect(db, search, {"%rare%", "%zip%"}, loginid); }, calls);
    // "holiday" matches every seventh name, so at the default size the 500-row limit applies.
    Compare("SearchFiles two words, 500 hits", [&] { t.SearchFiles("holiday zip"); },
            [&] { DirectSelect(db, search, {"%holiday%", "%zip%"}, loginid); }, calls);

    // The insert comparison runs under the other account, so its rows do not land among the bench
    // account's rows.
    t.SetLogin(kApi, "", "other", "", 6);
    t.FindOrAddLogin();
    Compare("AddFileRows of 20000 rows", [&] { t.AddFileRows(batch); }, [&] { DirectInsert(db, batch, other); }, 1);
    sqlite3_close(db);
  }
  // Deletes the temporary directory together with the database file.
  std::filesystem::remove_all(dir);
  return 0;
}
