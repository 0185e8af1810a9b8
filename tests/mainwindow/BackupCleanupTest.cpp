// The backup folder's clean-ups: the two newest backups always stay, older ones
// go once they are more than 2.0 days old; dot-files and folders never count.
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "client/main/BackupCleanup.h"
#include "tests/support/TestSupport.h"

namespace mirvanel {
namespace {

// A fixed clock, so every backup's age below is exact to the second.
constexpr std::time_t kNow = 1'800'000'000;
constexpr std::time_t kDay = 86400;

// Writes the file and sets both its access and modification times to mtime, failing the test if
// that does not work.
void MakeFile(const std::string& path, std::time_t mtime) {
  test::WriteFile(path, "db");
  timespec times[2] = {{mtime, 0}, {mtime, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// lstat looks at the entry itself, so a symbolic link counts as present without being followed.
bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

TEST(BackupCleanup, KeepsTheTwoNewestAndWhatIsNotOlderThanTwoDays) {
  struct Case {
    const char* what;
    std::vector<std::time_t> ages;  // seconds before now, one backup each
    std::vector<bool> stays;
  };
  // Each age belongs to main_i.db; the two newest stay, and an older one stays only up to exactly
  // 2 days, so 2 days plus one second is removed.
  const Case cases[] = {
      {"two of any age", {30 * kDay, 20 * kDay}, {true, true}},
      {"third exactly 2.0 days", {2 * kDay, kDay, 0}, {true, true, true}},
      {"third a second older", {2 * kDay + 1, kDay, 0}, {false, true, true}},
      {"newest two old, the rest older", {9 * kDay, 8 * kDay, 7 * kDay, 6 * kDay}, {false, false, true, true}},
      {"young ones stay", {kDay, kDay / 2, 60, 0}, {true, true, true, true}},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    for (size_t i = 0; i < c.ages.size(); ++i) MakeFile(dir.file("main_" + std::to_string(i) + ".db"), kNow - c.ages[i]);
    CleanBackups(dir.path(), kNow);
    for (size_t i = 0; i < c.ages.size(); ++i)
      EXPECT_EQ(Exists(dir.file("main_" + std::to_string(i) + ".db")), c.stays[i]) << c.what << " #" << i;
  }
}

TEST(BackupCleanup, DotFilesFoldersAndLinksAreNeverTouchedNorCounted) {
  test::TempDir dir;
  MakeFile(dir.file(".keep"), kNow - 100 * kDay);
  ASSERT_EQ(mkdir(dir.file("old folder").c_str(), 0700), 0);
  MakeFile(dir.file("old folder/main.db"), kNow - 100 * kDay);
  ASSERT_EQ(symlink(dir.file(".keep").c_str(), dir.file("link.db").c_str()), 0);
  MakeFile(dir.file("a.db"), kNow - 10 * kDay);
  MakeFile(dir.file("b.db"), kNow - 9 * kDay);
  MakeFile(dir.file("c.db"), kNow - 8 * kDay);
  // Only a.db, b.db and c.db count: the dot-file, the folder and the link are left out.
  EXPECT_EQ(BackupFiles(dir.path()).size(), 3u);
  // c.db and b.db are the two newest and stay; a.db, 10 days old, is the one removed.
  EXPECT_EQ(CleanBackups(dir.path(), kNow), 1);
  EXPECT_FALSE(Exists(dir.file("a.db")));
  EXPECT_TRUE(Exists(dir.file("b.db")));
  EXPECT_TRUE(Exists(dir.file(".keep")));
  EXPECT_TRUE(Exists(dir.file("old folder/main.db")));
  EXPECT_TRUE(Exists(dir.file("link.db")));

  // DeleteBackups removes the two remaining backups regardless of age and still spares the rest.
  EXPECT_EQ(DeleteBackups(dir.path()), 2);
  EXPECT_TRUE(BackupFiles(dir.path()).empty());
  EXPECT_TRUE(Exists(dir.file(".keep")));
  EXPECT_TRUE(Exists(dir.file("old folder/main.db")));
  EXPECT_TRUE(Exists(dir.file("link.db")));
}

}  // namespace
}  // namespace mirvanel
