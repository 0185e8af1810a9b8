// The catalogue backup a rebuild makes first: its names, its consistency while
// a transaction is open, and failures that must stop the rebuild.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "common/LocalDateText.h"
#include "engine/Ttistory.h"
#include "tests/catalogue/RawDb.h"
#include "tests/support/TestSupport.h"

namespace mirvanel {
namespace {

using test::RawDb;
using test::TempDir;

std::string Today() { return FormatLocalDateTime(LocalNow()).substr(0, 10); }

class CatalogueBackup : public ::testing::Test {
protected:
  CatalogueBackup() : t(tmp.file("main.db")) {
    t.SetLogin("http://blog.example/api", "http://blog.example/login", "kim", "secret", 6);
    t.FindOrAddLogin();
    t.AddFileRows({File("a.zip"), File("b.zip")});
  }
  static Tfilerec File(const std::string& name) {
    Tfilerec r;
    r.filename = name;
    r.size = 10;
    // Literals assigned here trip a false -Wrestrict in GCC 12.
    r.categoryid = std::string("0");
    r.postid = std::string("7");
    r.rcount = 1;
    return r;
  }
  static std::string Rows(const std::string& path) { return RawDb(path).Scalar("select count(*) from files"); }

  TempDir tmp;
  Ttistory t;
};

TEST_F(CatalogueBackup, TwoOnOneDayGetTheSecondANumber) {
  const std::string day = Today();
  std::string error;
  const std::string first = t.BackupCatalogue(error);
  ASSERT_TRUE(error.empty()) << error;
  const std::string second = t.BackupCatalogue(error);
  ASSERT_TRUE(error.empty()) << error;
  if (Today() != day) GTEST_SKIP() << "midnight passed";
  EXPECT_EQ(first, tmp.path() + "/backup/main_" + day + ".db");
  EXPECT_EQ(second, tmp.path() + "/backup/main_" + day + "[1].db");
  for (const std::string& path : {first, second}) {
    EXPECT_EQ(Rows(path), "2");
    EXPECT_EQ(RawDb(path).Scalar("select userid from login"), "kim");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);  // it holds the account's password
  }
}

// Only committed rows are copied, whether the open transaction is the
// catalogue's own (a delete job's) or another program's; the copy is whole.
TEST_F(CatalogueBackup, AnOpenTransactionIsNotInTheCopy) {
  for (bool own : {true, false}) {
    SCOPED_TRACE(own);
    RawDb other(tmp.file("main.db"));
    if (own) {
      t.SetTransaction(true);
      t.AddFileRows({File("uncommitted.zip")});
    } else {
      other.Exec("BEGIN IMMEDIATE");
      other.Exec("insert into files (login_id, filename) values (1, 'uncommitted.zip')");
    }
    std::string error;
    const std::string path = t.BackupCatalogue(error);
    ASSERT_TRUE(error.empty()) << error;
    EXPECT_EQ(Rows(path), "2");
    EXPECT_EQ(RawDb(path).Scalar("pragma integrity_check"), "ok");
    if (own) {
      t.SetTransaction(false);
    } else {
      other.Exec("COMMIT");
    }
    EXPECT_EQ(Rows(tmp.file("main.db")), "3");
    t.DeleteLoginFiles();
    t.AddFileRows({File("a.zip"), File("b.zip")});
    other.Exec("delete from files where login_id <> (select ID from login)");
  }
}

TEST_F(CatalogueBackup, FailureIsReportedAndLeavesNothing) {
  std::string error;
  {
    // The catalogue cannot be read: its header spoilt once the log is
    // folded into the file (a writer no longer holds readers up).
    RawDb(tmp.file("main.db")).Exec("PRAGMA wal_checkpoint(TRUNCATE)");
    std::fstream file(tmp.file("main.db"), std::ios::in | std::ios::out | std::ios::binary);
    char header[16];
    file.read(header, sizeof header);
    file.seekp(0).write("not a catalogue!", 16).flush();
    EXPECT_EQ(t.BackupCatalogue(error), "");
    EXPECT_FALSE(error.empty());
    file.seekp(0).write(header, sizeof header).flush();
  }
  EXPECT_TRUE(std::filesystem::is_empty(tmp.path() + "/backup"));

  // The backup folder's name is taken by a file.
  std::filesystem::remove_all(tmp.path() + "/backup");
  std::ofstream(tmp.path() + "/backup") << "x";
  EXPECT_EQ(t.BackupCatalogue(error), "");
  EXPECT_NE(error.find("backup"), std::string::npos) << error;
}

}  // namespace
}  // namespace mirvanel
