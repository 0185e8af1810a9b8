/*
 * Tests how the program's folders are found from the environment: MIRVANEL_HOME first, then
 * absolute XDG variables, then defaults under HOME. It also covers the program's own folder, the
 * download folder and creating nested folders. Each test sets its variables through ScopedEnv over
 * a TempDir, so the calls under test see only those values.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/Folders.h"
#include "tests/support/TestSupport.h"

using namespace mirvanel;
using mirvanel::test::ScopedEnv;
using mirvanel::test::TempDir;

namespace {
// Follows links with stat. When mode is given and the path is a directory, only the permission
// bits are stored, so the result compares directly with 0700. A missing path or a non-directory
// gives false and leaves mode untouched.
bool IsDir(const std::string& p, mode_t* mode = nullptr) {
  struct stat st;
  if (stat(p.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if (mode) *mode = st.st_mode & 0777;
  return true;
}
}  // namespace

TEST(Folders, XdgFoldersUnderMirvanelAndPrivate) {
  TempDir tmp;
  // MIRVANEL_HOME is cleared first, because when it is set it replaces every XDG folder, as
  // MirvanelHomeHoldsEverything shows.
  ScopedEnv portable("MIRVANEL_HOME", nullptr);
  ScopedEnv c("XDG_CONFIG_HOME", (tmp.path() + "/cfg").c_str());
  ScopedEnv d("XDG_DATA_HOME", (tmp.path() + "/data").c_str());
  ScopedEnv k("XDG_CACHE_HOME", (tmp.path() + "/cache").c_str());
  EXPECT_EQ(ConfigFolder(), tmp.path() + "/cfg/mirvanel");
  EXPECT_EQ(DataFolder(), tmp.path() + "/data/mirvanel");
  EXPECT_EQ(CacheFolder(), tmp.path() + "/cache/mirvanel");
  mode_t mode = 0;
  // The data folder exists after the calls above and carries mode 0700, so only its owner can
  // enter it.
  ASSERT_TRUE(IsDir(DataFolder(), &mode));
  EXPECT_EQ(mode, 0700u);
}

TEST(Folders, RelativeXdgValueFallsBackToHome) {
  TempDir tmp;
  ScopedEnv portable("MIRVANEL_HOME", nullptr);
  ScopedEnv home("HOME", tmp.path().c_str());
  // A relative XDG_DATA_HOME is treated like an unset one, so both folders fall back to the HOME
  // defaults: data under .local/share and config under .config.
  ScopedEnv d("XDG_DATA_HOME", "relative/path");
  ScopedEnv c("XDG_CONFIG_HOME", nullptr);
  EXPECT_EQ(DataFolder(), tmp.path() + "/.local/share/mirvanel");
  EXPECT_EQ(ConfigFolder(), tmp.path() + "/.config/mirvanel");
}

TEST(Folders, MirvanelHomeHoldsEverything) {
  TempDir tmp;
  // The nested path does not exist yet; the check at the end shows that it gets created.
  std::string home = tmp.path() + "/portable/deep";
  ScopedEnv portable("MIRVANEL_HOME", home.c_str());
  EXPECT_EQ(ConfigFolder(), home);
  EXPECT_EQ(DataFolder(), home);
  EXPECT_EQ(CacheFolder(), home);
  EXPECT_TRUE(IsDir(home));
}

TEST(Folders, ProgramAndModuleFolderAreTheTestBinarysFolder) {
  std::string program = ProgramFolder();
  ASSERT_FALSE(program.empty());
  // The folder comes without a trailing separator.
  EXPECT_NE(program.back(), '/');
  // This code is linked into the test executable, so its module is the program.
  EXPECT_EQ(ModuleFolder(reinterpret_cast<const void*>(&ProgramFolder)), program);
}

TEST(Folders, DownloadFolderFromUserDirs) {
  TempDir tmp;
  ScopedEnv home("HOME", tmp.path().c_str());
  ScopedEnv c("XDG_CONFIG_HOME", (tmp.path() + "/cfg").c_str());
  // With no user-dirs.dirs in the config folder, the download folder defaults to Downloads under
  // HOME.
  EXPECT_EQ(DownloadFolder(), tmp.path() + "/Downloads");
  ForceFolders(tmp.path() + "/cfg");
  // Comment lines are skipped, only XDG_DOWNLOAD_DIR counts, $HOME is replaced by the home path,
  // and non-ASCII names pass through unchanged.
  mirvanel::test::WriteFile(tmp.path() + "/cfg/user-dirs.dirs",
                            "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desk\"\nXDG_DOWNLOAD_DIR=\"$HOME/받은 파일\"\n");
  EXPECT_EQ(DownloadFolder(), tmp.path() + "/받은 파일");
}

TEST(Folders, ForceFoldersTakesAnyNumberOfSeparators) {
  TempDir tmp;
  struct stat st;
  // One level per part, never one call per separator: names from archives
  // and scripts may hold tens of thousands.
  EXPECT_TRUE(ForceFolders(tmp.path() + "/a" + std::string(65000, '/') + "b//c/"));
  // Runs of separators and the trailing one collapse, so only a, b and c are made, as three
  // levels.
  EXPECT_TRUE(stat((tmp.path() + "/a/b/c").c_str(), &st) == 0 && S_ISDIR(st.st_mode));
  // Folders that already exist count as success.
  EXPECT_TRUE(ForceFolders(tmp.path() + "/a/b"));
  // Dot and dot-dot parts resolve to a/b/d, and the mode given applies to the new folder d.
  EXPECT_TRUE(ForceFolders(tmp.path() + "/a/./b/../b/d", 0700));
  ASSERT_EQ(stat((tmp.path() + "/a/b/d").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  mirvanel::test::WriteFile(tmp.path() + "/file", "x");
  // A regular file in the way fails both as a parent and as the target itself; an empty path fails
  // as well.
  EXPECT_FALSE(ForceFolders(tmp.path() + "/file/sub"));
  EXPECT_FALSE(ForceFolders(tmp.path() + "/file"));
  EXPECT_FALSE(ForceFolders(""));
}
