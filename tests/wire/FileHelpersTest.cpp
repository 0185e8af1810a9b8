/*
 * Checks the file helpers against a temporary folder: unique names, deletion by extension, file
 * sizes, folder ids mapped to XDG folders under a faked environment, and splitting and starting
 * programs without a shell.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/FileHelpers.h"
#include "platform/Folders.h"
#include "tests/support/TestSupport.h"

namespace mirvanel {
namespace {

using test::ScopedEnv;
using test::TempDir;
using test::WriteFile;

TEST(FileHelpers, AppPathIsTheProgramFolderWithASlash) {
  std::string p;
  GetAppPath(p);
  EXPECT_EQ(p, ProgramFolder() + "/");
}

// A free name comes back unchanged. A taken name gets [n] before its extension, using the first n
// that names neither a file nor a folder. A name without an extension gets [n] at its end.
TEST(FileHelpers, UniqueFileNameSkipsFilesAndFolders) {
  TempDir dir;
  std::string r;
  GetUniqueFileName(dir.file("a.txt"), r);
  EXPECT_EQ(r, dir.file("a.txt"));
  WriteFile(dir.file("a.txt"), "1");
  WriteFile(dir.file("a[1].txt"), "2");
  GetUniqueFileName(dir.file("a.txt"), r);
  EXPECT_EQ(r, dir.file("a[2].txt"));
  // A folder of that name is taken too: a file must not be written over it.
  ASSERT_EQ(mkdir(dir.file("a[2].txt").c_str(), 0755), 0);
  GetUniqueFileName(dir.file("a.txt"), r);
  EXPECT_EQ(r, dir.file("a[3].txt"));
  WriteFile(dir.file("noext"), "");
  GetUniqueFileName(dir.file("noext"), r);
  EXPECT_EQ(r, dir.file("noext[1]"));
}

TEST(FileHelpers, DeleteFilesByExtLeavesFoldersDotFilesAndOthers) {
  TempDir dir;
  WriteFile(dir.file("a.TMP"), "");
  WriteFile(dir.file("b.tmp"), "");
  WriteFile(dir.file("c.db"), "");
  WriteFile(dir.file(".hidden.tmp"), "");
  ASSERT_EQ(mkdir(dir.file("sub.tmp").c_str(), 0755), 0);
  // The extension matches without regard to case, so a.TMP goes too; dot files and folders stay
  // even when their names match.
  DeleteFilesByExt(dir.path() + "/", ".tmp");
  EXPECT_NE(access(dir.file("a.TMP").c_str(), F_OK), 0);
  EXPECT_NE(access(dir.file("b.tmp").c_str(), F_OK), 0);
  EXPECT_EQ(access(dir.file("c.db").c_str(), F_OK), 0);
  EXPECT_EQ(access(dir.file(".hidden.tmp").c_str(), F_OK), 0);
  EXPECT_EQ(access(dir.file("sub.tmp").c_str(), F_OK), 0);
  // "*.*" removes every remaining plain file and still spares the dot file.
  DeleteFilesByExt(dir.path() + "/", "*.*");
  EXPECT_NE(access(dir.file("c.db").c_str(), F_OK), 0);
  EXPECT_EQ(access(dir.file(".hidden.tmp").c_str(), F_OK), 0);
}

TEST(FileHelpers, FileSize64) {
  TempDir dir;
  WriteFile(dir.file("f"), std::string(1234, 'x'));
  EXPECT_EQ(GetFileSize64(dir.file("f")), 1234);
  // A missing file reports size 0 rather than failing.
  EXPECT_EQ(GetFileSize64(dir.file("missing")), 0);
}

TEST(FileHelpers, SpecialFoldersMapToXdgFolders) {
  TempDir home;
  ScopedEnv h("HOME", home.path().c_str());
  ScopedEnv data("XDG_DATA_HOME", home.file("data").c_str());
  ScopedEnv cache("XDG_CACHE_HOME", home.file("cache").c_str());
  ScopedEnv config("XDG_CONFIG_HOME", home.file("config").c_str());
  ASSERT_EQ(mkdir(home.file("config").c_str(), 0755), 0);
  WriteFile(home.file("config/user-dirs.dirs"), "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\nXDG_MUSIC_DIR=\"/srv/music\"\n");
  struct Case {
    int csidl;
    std::string path;
  } cases[] = {
      {0, home.file("Bureau/")},       {16, home.file("Bureau/")},  {5, home.file("Documents/")},
      {13, "/srv/music/"},             {26, home.file("data/")},    {32, home.file("cache/")},
      {2, home.file("data/applications/")}, {40, home.path() + "/"},
  };
  // Folders named in user-dirs.dirs win, with $HOME expanded. Other ids map under HOME or the XDG
  // variables set above, and every result ends with a slash.
  for (const Case& c : cases) {
    std::string p;
    GetSpecialFolder(c.csidl, p);
    EXPECT_EQ(p, c.path) << c.csidl;
  }
  std::string p = "untouched";
  try {
    GetSpecialFolder(36, p);  // the system folder has no counterpart
    FAIL() << "no error raised";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "SHGetPathFromIDList failed : invalid pidl");
  }
  EXPECT_EQ(p, "untouched");
}

TEST(FileHelpers, CommandLinesSplitWithoutAShell) {
  // Quotes group words that contain spaces and are dropped; a run of spaces splits once; an empty
  // pair of quotes gives an empty argument.
  EXPECT_EQ(SplitCommandLine("\"/opt/my app/launch\" -u \"a b\"  c"),
            (std::vector<std::string>{"/opt/my app/launch", "-u", "a b", "c"}));
  EXPECT_EQ(SplitCommandLine("x \"\" y"), (std::vector<std::string>{"x", "", "y"}));
}

TEST(FileHelpers, RunProgramPassesArgumentsUntouchedByAnyShell) {
  TempDir dir;
  // Characters a shell would act on reach the program as they are.
  std::string name = dir.file("a b;$(echo x)&.txt");
  // Without waiting, RunProgram returns the child's pid at once, so the file is polled for up to
  // ten seconds.
  int pid = RunProgram({"touch", name}, false);
  ASSERT_GT(pid, 0);
  for (int i = 0; i < 1000 && access(name.c_str(), F_OK) != 0; ++i) usleep(10000);
  EXPECT_EQ(access(name.c_str(), F_OK), 0);
  // When asked to wait, a program that cannot start, or a working folder that does not exist,
  // gives -1.
  EXPECT_EQ(RunProgram({dir.file("no-such-program")}, true), -1);
  EXPECT_EQ(RunProgram({"true"}, true, dir.file("no-such-folder")), -1);
  // Nobody here waits for a started program, yet none stays a child of ours.
  auto noChildren = [] {
    siginfo_t info{};
    // WNOWAIT leaves any finished child unreaped, so the check does not clear what it looks for.
    // ECHILD means no child of this process is left, finished or running.
    return waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) < 0 && errno == ECHILD;
  };
  for (int i = 0; i < 2000 && !noChildren(); ++i) usleep(10000);
  EXPECT_TRUE(noChildren());
}

}  // namespace
}  // namespace mirvanel
