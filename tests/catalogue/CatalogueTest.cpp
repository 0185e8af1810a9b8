// The local catalogue on a temporary main.db: what is written, what reads back,
// and what other copies of the program find in the file.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "engine/TSimpleConfig.h"
#include "engine/Ttistory.h"
#include "platform/TextCodec.h"
#include "tests/catalogue/RawDb.h"
#include "tests/support/TestSupport.h"

using namespace mirvanel;
using mirvanel::test::RawDb;
using mirvanel::test::ScopedEnv;
using mirvanel::test::TempDir;

namespace {

std::string Numbered(const char* prefix, int i) {
  std::string s(prefix);
  s += std::to_string(i);
  return s;
}

class Catalogue : public ::testing::Test {
protected:
  // path is declared before t, so it is set before t opens it. loginid is the row of the account
  // kim used by every test.
  Catalogue() : path(tmp.file("main.db")), t(path) {
    t.SetLogin("http://blog.example/api", "http://blog.example/login", "kim", "secret", 6);
    loginid = t.FindOrAddLogin();
  }

  // Category 0 is the root folder, so rows added without a category list under
  // ListCategoryFiles("0").
  Tfilerec File(const std::string& name, const std::string& category = "0") {
    Tfilerec r;
    r.filename = name;
    r.size = 1234567;
    r.wdate = 46000.5;
    r.categoryid = category;
    r.postid = "77";
    r.rcount = 3;
    return r;
  }
  // Names come from whatever list the last ListCategoryFiles or SearchFiles call loaded.
  std::vector<std::string> Names() {
    std::vector<std::string> out;
    for (const Tfilerec& r : t.FileList()) out.push_back(r.filename);
    return out;
  }

  TempDir tmp;
  std::string path;
  Ttistory t;
  std::int32_t loginid = 0;
};

TEST(CatalogueFile, CreatedPrivateWithTheKnownTablesInTheDataFolder) {
  TempDir tmp;
  // MIRVANEL_HOME decides where a Ttistory built without a path puts main.db.
  ScopedEnv home("MIRVANEL_HOME", tmp.path().c_str());
  std::string path;
  {
    Ttistory t;
    // The inner scope closes the catalogue before its file is inspected.
    path = t.CataloguePath();
  }
  EXPECT_EQ(path, tmp.path() + "/main.db");
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // Only the owner may read or write the file.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  RawDb raw(path);
  EXPECT_EQ(raw.Scalar("select sql from sqlite_master where name='files'"),
            "CREATE TABLE files ([ID] INTEGER PRIMARY KEY,[login_id] INTEGER NULL,[filename] TEXT,[size] INTEGER "
            "NULL,[wdate] INTEGER NULL,[categoryid] VARCHAR (20),[postid] VARCHAR (20),[rcount] INTEGER NULL,"
            "[value1] VARCHAR (200),[value2] VARCHAR (200),[value3] TEXT)");
  EXPECT_EQ(raw.Scalar("select sql from sqlite_master where name='login'"),
            "CREATE TABLE login ([ID] INTEGER PRIMARY KEY,[apiurl] VARCHAR (50),[loginurl] VARCHAR (50),[userid] "
            "VARCHAR (50),[password] VARCHAR (50),[value1] VARCHAR (200),[value2] VARCHAR (200))");
  // Exactly these two tables exist, with no indexes or others.
  EXPECT_EQ(raw.Scalar("select count(*) from sqlite_master"), "2");
}

// A catalogue another copy wrote by formatting values into its statements:
// numbers as text in places, a name in code page 949, no uploadfragsize tag.
TEST(CatalogueFile, OpensAnOlderCatalogueUnchanged) {
  TempDir tmp;
  std::string path = tmp.file("main.db");
  std::string korean = "\xEC\x82\xAC\xEC\xA7\x84.jpg";  // 사진.jpg
  std::string cp949;
  // The name is stored in code page 949 bytes, as the older copy would have written it.
  ASSERT_TRUE(Utf8ToCp949(korean, cp949));
  {
    RawDb raw(path);
    raw.Exec(
        "CREATE TABLE files ([ID] INTEGER PRIMARY KEY,[login_id] INTEGER NULL,[filename] TEXT,[size] INTEGER "
        "NULL,[wdate] INTEGER NULL,[categoryid] VARCHAR (20),[postid] VARCHAR (20),[rcount] INTEGER NULL,[value1] "
        "VARCHAR (200),[value2] VARCHAR (200),[value3] TEXT);");
    raw.Exec(
        "CREATE TABLE login ([ID] INTEGER PRIMARY KEY,[apiurl] VARCHAR (50),[loginurl] VARCHAR (50),[userid] "
        "VARCHAR (50),[password] VARCHAR (50),[value1] VARCHAR (200),[value2] VARCHAR (200));");
    raw.Exec("insert into login (apiurl,loginurl,userid,password) values ('http://a/api','http://a/login','lee','')");
    raw.Exec("insert into files (login_id,filename,size,wdate,categoryid,postid,rcount) values "
             "(1,'plain.txt',10,'1700000000','12','900',1)");
    // The bytes are written as a hex literal so they are stored raw, without any conversion by
    // SQLite.
    raw.Exec("insert into files (login_id,filename,size,wdate,categoryid,postid,rcount) values "
             "(1,x'" + [&] {
               std::string h;
               for (unsigned char c : cp949) h += "0123456789ABCDEF"[c >> 4], h += "0123456789ABCDEF"[c & 15];
               return h;
             }() + "',20,1700000000,'12','901',2)");
  }
  struct stat before {};
  stat(path.c_str(), &before);

  Ttistory t(path);
  std::vector<Tloginrec> logins;
  t.LoadLogins(logins);
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(logins[0].userid, "lee");
  EXPECT_EQ(logins[0].password, "");
  // With no uploadfragsize tag in value2, the split size reads as 6.
  EXPECT_EQ(logins[0].splitsize, 6);

  t.SetLogin("http://a/api", "http://a/login", "lee", "", 6);
  // The existing row is found as ID 1, not added a second time.
  ASSERT_EQ(t.FindOrAddLogin(), 1);
  t.ListCategoryFiles("12");
  auto files = t.FileList();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].filename, "plain.txt");
  // The code page 949 name reads back as UTF-8.
  EXPECT_EQ(files[1].filename, korean);
  // A date stored as text and one stored as an integer must read back as the same value.
  EXPECT_DOUBLE_EQ(files[0].wdate, files[1].wdate);
  EXPECT_EQ(files[0].postid, "900");

  RawDb raw(path);
  // Still two tables: opening the older file added nothing to its schema.
  EXPECT_EQ(raw.Scalar("select count(*) from sqlite_master"), "2");
}

TEST_F(Catalogue, NamesRoundTripAsTrimmedUtf8) {
  struct Case {
    std::string given, stored;
  } cases[] = {
      {"say \"hi\".txt", "say \"hi\".txt"},
      {"it's mine.txt", "it's mine.txt"},
      {"\xED\x95\x9C\xEA\xB8\x80 \xEB\xAC\xB8\xEC\x84\x9C.hwp", "\xED\x95\x9C\xEA\xB8\x80 \xEB\xAC\xB8\xEC\x84\x9C.hwp"},
      {"filename", "filename"},  // a name that is also a column
      {"ID", "ID"},
      {"categoryid", "categoryid"},
      {"\"); drop table files; --", "\"); drop table files; --"},
      {"  padded.txt \t", "padded.txt"},
      {"50%_off\\.txt", "50%_off\\.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    // Category 5 keeps these rows apart from the fixture's root, and each new row is expected last
    // in the list.
    auto added = t.AddFileRow("http://blog.example/api", "kim", File(c.given, "5"));
    ASSERT_TRUE(added);
    RawDb raw(path);
    // Quotes, column names and SQL text are stored verbatim, while leading and trailing spaces and
    // tabs are trimmed.
    EXPECT_EQ(raw.Scalar("select filename from files where ID=" + std::to_string(added->ID)), c.stored);
    t.ListCategoryFiles("5");
    auto names = Names();
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.back(), c.stored);
  }
}

TEST_F(Catalogue, NameInCodePage949IsWrittenAsUtf8) {
  std::string korean = "\xEC\xA0\x80\xEC\x9E\xA5\xEC\x86\x8C.zip";  // 저장소.zip
  std::string cp949;
  ASSERT_TRUE(Utf8ToCp949(korean, cp949));
  auto added = t.AddFileRow("http://blog.example/api", "kim", File(cp949));
  ASSERT_TRUE(added);
  RawDb raw(path);
  // Input in code page 949 is stored as UTF-8.
  EXPECT_EQ(raw.Scalar("select filename from files"), korean);

  // A rename converts the new name the same way and replaces the date too.
  t.RenameFileRow(added->ID, cp949 + ".bak", 46001.25);
  EXPECT_EQ(raw.Scalar("select filename from files"), korean + ".bak");
  t.ListCategoryFiles("0");
  ASSERT_EQ(t.FileList().size(), 1u);
  EXPECT_DOUBLE_EQ(t.FileList()[0].wdate, 46001.25);
}

TEST_F(Catalogue, RowFieldsAndDatesAsWallClockSeconds) {
  // 2026-12-12 09:30:00 wall clock, whatever the zone of the machine.
  ScopedEnv tz("TZ", "Asia/Seoul");
  Tfilerec r = File("a.bin", "12");
  r.wdate = 46368.0 + 9.5 / 24;
  r.size = 5'000'000'000;
  r.postid = "77-12";
  auto added = t.AddFileRow("http://blog.example/api", "kim", r);
  ASSERT_TRUE(added);
  EXPECT_GT(added->ID, 0);

  RawDb raw(path);
  // The date is stored as a whole number of seconds; the test expects the same value in any time
  // zone.
  EXPECT_EQ(raw.Scalar("select wdate from files"), "1797067800");
  // Ids stay text even when they look like numbers.
  EXPECT_EQ(raw.Scalar("select typeof(categoryid)||typeof(postid) from files"), "texttext");
  EXPECT_EQ(raw.Scalar("select login_id from files"), std::to_string(loginid));

  t.ListCategoryFiles("12");
  auto files = t.FileList();
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].ID, added->ID);
  EXPECT_EQ(files[0].size, 5'000'000'000);
  EXPECT_DOUBLE_EQ(files[0].wdate, r.wdate);
  EXPECT_EQ(files[0].postid, "77-12");
  EXPECT_EQ(files[0].rcount, 3);
}

TEST_F(Catalogue, AddFileRowNeedsAKnownAccount) {
  // An API address with no login row adds nothing, and the result converts to false.
  EXPECT_FALSE(t.AddFileRow("http://other/api", "kim", File("x")));
  RawDb raw(path);
  EXPECT_EQ(raw.Scalar("select count(*) from files"), "0");
  EXPECT_TRUE(t.FileList().empty());
}

TEST_F(Catalogue, FoldersListOnlyTheirOwnAccountsRows) {
  t.AddFileRow("http://blog.example/api", "kim", File("root.txt", "0"));
  t.AddFileRow("http://blog.example/api", "kim", File("in12.txt", "12"));
  t.SetLogin("http://blog.example/api", "http://blog.example/login", "park", "pw", 6);
  t.FindOrAddLogin();
  t.AddFileRow("http://blog.example/api", "park", File("park.txt", "0"));

  t.ListCategoryFiles("0");
  // Listing shows only the current account's rows. Park's root folder holds just park.txt.
  EXPECT_EQ(Names(), std::vector<std::string>{"park.txt"});
  t.SetLogin("http://blog.example/api", "http://blog.example/login", "kim", "secret", 6);
  t.FindOrAddLogin();
  t.ListCategoryFiles("0");
  EXPECT_EQ(Names(), std::vector<std::string>{"root.txt"});

  auto in12 = t.AddFileRow("http://blog.example/api", "kim", File("moved.txt", "12"));
  t.SetFileCategory(in12->ID, "0");
  t.ListCategoryFiles("0");
  // The list follows row order. moved.txt, added after park.txt, comes last.
  EXPECT_EQ(Names(), (std::vector<std::string>{"root.txt", "moved.txt"}));
  // Every row of the account in category 12 is moved to the root, which here is only in12.txt.
  t.MoveCategoryFilesToRoot("12");
  t.ListCategoryFiles("0");
  EXPECT_EQ(Names(), (std::vector<std::string>{"root.txt", "in12.txt", "moved.txt"}));
  // in12 holds the moved.txt row, so deleting it leaves in12.txt.
  t.DeleteFileRow(in12->ID);
  t.ListCategoryFiles("0");
  EXPECT_EQ(Names(), (std::vector<std::string>{"root.txt", "in12.txt"}));
}

TEST_F(Catalogue, SearchNeedsEveryWordLiterally) {
  for (const char* n : {"holiday photo 2026.zip", "holiday video.mp4", "photo album.zip", "50% off.txt",
                        "500 offers.txt", "a_b.txt", "axb.txt", "HOLIDAY PHOTO.JPG"})
    t.AddFileRow("http://blog.example/api", "kim", File(n));
  struct Case {
    std::string words;
    std::vector<std::string> found;
  } cases[] = {
      {"holiday photo", {"holiday photo 2026.zip", "HOLIDAY PHOTO.JPG"}},
      {"  photo   zip ", {"holiday photo 2026.zip", "photo album.zip"}},
      {"50%", {"50% off.txt"}},
      {"a_b", {"a_b.txt"}},
      {"", {}},
      {"   ", {}},
      {"nothing-like-this", {}},
  };
  // Every word must occur, ignoring case and extra spaces. % and _ match only themselves, so 50%
  // misses 500 offers.txt and a_b misses axb.txt. A blank query finds nothing.
  for (const Case& c : cases) {
    SCOPED_TRACE("[" + c.words + "]");
    t.SearchFiles(c.words);
    EXPECT_EQ(Names(), c.found);
  }
}

TEST_F(Catalogue, SearchStopsAtFiveHundredRowsOfTheAccount) {
  std::vector<Tfilerec> many;
  for (int i = 0; i < 620; ++i) many.push_back(File(Numbered("report ", i) + ".pdf"));
  // These 620 rows all belong to kim.
  t.AddFileRows(many);
  t.SetLogin("http://blog.example/api", "http://blog.example/login", "park", "pw", 6);
  t.FindOrAddLogin();
  t.AddFileRow("http://blog.example/api", "park", File("report of park.pdf"));

  t.SearchFiles("report");
  // Searching as park finds only park's one row, not kim's 620.
  EXPECT_EQ(t.FileList().size(), 1u);
  t.SetLogin("http://blog.example/api", "http://blog.example/login", "kim", "secret", 6);
  t.FindOrAddLogin();
  t.SearchFiles("report pdf");
  auto files = t.FileList();
  ASSERT_EQ(files.size(), static_cast<size_t>(Ttistory::kSearchLimit));
  // The first row is the earliest added, so the cap keeps the oldest matches.
  EXPECT_EQ(files.front().filename, "report 0.pdf");
}

TEST_F(Catalogue, LoginsKeepOneRowPerAccountWithScrambledPassword) {
  EXPECT_GT(loginid, 0);
  EXPECT_EQ(t.LoginId(), loginid);
  EXPECT_EQ(t.FindOrAddLogin(), loginid);
  EXPECT_EQ(t.FindLoginId("http://blog.example/api", "kim"), loginid);
  EXPECT_EQ(t.FindLoginId("http://blog.example/api", "nobody"), 0);

  RawDb raw(path);
  EXPECT_EQ(raw.Scalar("select count(*) from login"), "1");
  // The stored password differs from the plain one and is 12 characters for the 6-character
  // secret, yet LoadLogins gives back secret.
  std::string stored = raw.Scalar("select password from login");
  EXPECT_NE(stored, "secret");
  EXPECT_EQ(stored.size(), 12u);

  std::vector<Tloginrec> logins;
  t.LoadLogins(logins);
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(logins[0].ID, loginid);
  EXPECT_EQ(logins[0].apiurl, "http://blog.example/api");
  EXPECT_EQ(logins[0].loginurl, "http://blog.example/login");
  EXPECT_EQ(logins[0].password, "secret");
}

TEST_F(Catalogue, PasswordIsNotKeptWhenSavingIsOff) {
  struct Restore {
    // The flag is global, so it is put back even when an assertion ends the test early.
    ~Restore() { TSimpleConfig::Instance().savepassword = true; }
  } restore;
  TSimpleConfig::Instance().savepassword = false;
  t.SetLogin("http://blog.example/api", "http://blog.example/login", "park", "pw", 6);
  t.FindOrAddLogin();
  t.SaveLogin(Tloginrec{0, "http://blog.example/api", "http://blog.example/login", "kim", "secret", 6});

  RawDb raw(path);
  // Both rows, park's new one and kim's resaved one, hold an empty password, so the two empty
  // values joined give a single bar.
  EXPECT_EQ(raw.Scalar("select group_concat(password, '|') from login"), "|");
  std::vector<Tloginrec> logins;
  t.LoadLogins(logins);
  ASSERT_EQ(logins.size(), 2u);
  EXPECT_EQ(logins[0].password, "");
}

TEST_F(Catalogue, SplitSizeTagInValue2) {
  RawDb raw(path);
  auto load = [&] {
    std::vector<Tloginrec> logins;
    t.LoadLogins(logins);
    return logins.at(0).splitsize;
  };
  EXPECT_EQ(load(), 6);  // no tag yet

  Tloginrec rec{0, "http://blog.example/api", "http://blog.example/login2", "kim", "secret", 10};
  t.SaveLogin(rec);
  // Saving writes the tag and also updates the login address.
  EXPECT_EQ(raw.Scalar("select value2 from login"), "<uploadfragsize>10</uploadfragsize>");
  EXPECT_EQ(raw.Scalar("select loginurl from login"), "http://blog.example/login2");
  EXPECT_EQ(load(), 10);

  raw.Exec("update login set value2='keep<uploadfragsize>10</uploadfragsize>tail'");
  rec.splitsize = 15;
  t.SaveLogin(rec);
  // An existing tag is rewritten in place, keeping the text around it.
  EXPECT_EQ(raw.Scalar("select value2 from login"), "keep<uploadfragsize>15</uploadfragsize>tail");
  EXPECT_EQ(load(), 15);

  struct Case {
    const char* value2;
    int splitsize;
  } cases[] = {
      {"<uploadfragsize>ten</uploadfragsize>", 6},
      {"<uploadfragsize></uploadfragsize>", 6},
      {"<uploadfragsize>12", 6},
      {"</uploadfragsize>9<uploadfragsize>", 6},
      {"<UPLOADFRAGSIZE>8</UploadFragSize>", 8},  // read ignoring case
  };
  // A value that is not a number, is empty, is unclosed or has reversed tags falls back to 6. Tag
  // names match regardless of case.
  for (const Case& c : cases) {
    raw.Exec(std::string("update login set value2='") + c.value2 + "'");
    EXPECT_EQ(load(), c.splitsize) << c.value2;
  }

  // An account that is not in the catalogue is not added by saving.
  t.SaveLogin(Tloginrec{0, "http://elsewhere/api", "", "kim", "", 4});
  EXPECT_EQ(raw.Scalar("select count(*) from login"), "1");
}

TEST_F(Catalogue, DeleteLoginRefusedWhileFilesExist) {
  t.AddFileRow("http://blog.example/api", "kim", File("keep.txt"));
  // A delete refused because files remain returns 1 and keeps the row.
  EXPECT_EQ(t.DeleteLogin(loginid), 1);
  EXPECT_EQ(t.FindLoginId("http://blog.example/api", "kim"), loginid);

  t.DeleteLoginFiles();
  // Once the files are gone, the delete returns 0 and the account is no longer found.
  EXPECT_EQ(t.DeleteLogin(loginid), 0);
  EXPECT_EQ(t.FindLoginId("http://blog.example/api", "kim"), 0);
}

TEST_F(Catalogue, PlaceIdBelongsToTheCurrentAccount) {
  EXPECT_EQ(t.GetPlaceId(), "");
  t.SetPlaceId("345");
  EXPECT_EQ(t.GetPlaceId(), "345");
  t.SetLogin("http://blog.example/api", "", "park", "", 6);
  // Switching accounts clears the place id.
  EXPECT_EQ(t.GetPlaceId(), "");
}

TEST_F(Catalogue, RebuildReplacesRowsInOneTransaction) {
  t.AddFileRows({File("old1"), File("old2")});
  RawDb raw(path);

  int reported = 0;
  t.SetTransaction(true);
  t.DeleteLoginFiles();
  // The callback receives the total and the count done so far, once per row, from 1 to 3.
  t.AddFileRows({File("new1"), File("new2"), File("new3")}, [&](int total, int done) {
    EXPECT_EQ(total, 3);
    EXPECT_EQ(done, ++reported);
  });
  // Nothing is committed yet: another reader still sees the old rows.
  EXPECT_EQ(raw.Scalar("select group_concat(filename) from files"), "old1,old2");
  t.SetTransaction(false);
  EXPECT_EQ(reported, 3);
  EXPECT_EQ(raw.Scalar("select group_concat(filename) from files"), "new1,new2,new3");
  // A second close with no transaction open must not throw.
  t.SetTransaction(false);  // nothing open: no error
}

TEST_F(Catalogue, FailedRebuildKeepsTheOldRows) {
  t.AddFileRows({File("old1"), File("old2")});
  t.SetTransaction(true);
  t.DeleteLoginFiles();
  EXPECT_THROW(t.AddFileRows({File("new1"), File("new2")},
                             [](int, int done) {
                               // Throwing from the callback ends AddFileRows with the exception,
                               // after the delete and the first insert.
                               if (done == 2) throw std::runtime_error("cancelled");
                             }),
               std::runtime_error);
  t.SetTransaction(false);
  t.ListCategoryFiles("0");
  // Closing the transaction after the failure keeps neither the delete nor the new rows.
  EXPECT_EQ(Names(), (std::vector<std::string>{"old1", "old2"}));
}

TEST_F(Catalogue, DatabaseErrorsCarrySqlitesMessage) {
  RawDb raw(path);
  raw.Exec("drop table files");
  try {
    t.ListCategoryFiles("0");
    FAIL() << "no exception";
  } catch (const ESqliteError& e) {
    // The exception text includes SQLite's own message.
    EXPECT_NE(std::string(e.what()).find("no such table: files"), std::string::npos) << e.what();
  }
}

TEST(CatalogueFile, UnopenableFileThrows) {
  TempDir tmp;
  // A folder that does not exist makes the constructor throw instead of creating it.
  EXPECT_THROW(Ttistory(tmp.file("missing-folder/main.db")), ESqliteError);
}

// The login thread, the rebuild and the GUI thread share the object.
TEST_F(Catalogue, ThreadsShareTheCatalogueAndTheFields) {
  // A writer adds rows, another thread keeps resetting the login fields, and this thread searches
  // and reads, all on one object.
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    for (int i = 0; i < 200; ++i) t.AddFileRow("http://blog.example/api", "kim", File(Numbered("w", i)));
  });
  std::thread fields([&] {
    while (!stop) t.SetLogin("http://blog.example/api", "http://blog.example/login", "kim", "secret", 6);
  });
  for (int i = 0; i < 100; ++i) {
    t.SearchFiles("w");
    (void)t.Account();
    (void)t.FileList();
  }
  writer.join();
  stop = true;
  fields.join();
  t.ListCategoryFiles("0");
  // All 200 rows written during the contention are present afterwards.
  EXPECT_EQ(t.FileList().size(), 200u);
}

}  // namespace
