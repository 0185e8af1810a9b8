// The launcher on a program folder of its own: it waits for the program,
// puts pending files in place and starts the program again.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/ModuleVersion.h"
#include "tests/support/TestSupport.h"
#include "updater/PendingFiles.h"

// Passed to posix_spawn so the child gets this process's environment, including the FAKE_*
// variables set below.
extern char** environ;

namespace mirvanel::test {
namespace {

// Canonical path via realpath, or the input unchanged if that fails.
std::string Real(const std::string& path) {
  char buf[PATH_MAX];
  return realpath(path.c_str(), buf) ? buf : path;
}

// Polls every 50 ms, up to 400 times (about 20 s), and is true as soon as the path exists.
bool WaitForFile(const std::string& path) {
  for (int i = 0; i < 400; ++i) {
    if (access(path.c_str(), F_OK) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// Permission bits only; if stat fails, st stays zeroed and the result is 0.
mode_t Mode(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mode & 0777;
}

TEST(Launcher, CarriesTheProjectVersion) {
  EXPECT_EQ(GetFileVersion(LAUNCH_PATH), MIRVANEL_PROJECT_VERSION);
}

// The fake program starts the launcher and exits; the launcher must wait for it, apply the pending
// files and start it again with the same arguments.
void WaitsAppliesAndRestarts(bool detached) {
  SCOPED_TRACE(detached ? "started through a middleman" : "started by the program");
  TempDir dir;
  std::string root = Real(dir.path());
  std::string prog = root + "/prog", outside = root + "/outside";
  std::filesystem::create_directories(prog + "/plugin/deep");
  std::filesystem::create_directories(prog + "/folder");
  std::filesystem::create_directories(outside);
  // Named mirvanel inside prog, so the launcher restarts the copy in this folder.
  std::filesystem::copy_file(FAKE_PROGRAM_PATH, prog + "/mirvanel");
  chmod((prog + "/mirvanel").c_str(), 0755);

  WriteFile(prog + "/data.txt", "old");
  // Target 0640 and update 0600: the applied file must keep the target's 0640.
  chmod((prog + "/data.txt").c_str(), 0640);
  WriteFile(prog + "/data.txt.update", "new");
  chmod((prog + "/data.txt.update").c_str(), 0600);
  // Its folders exist but its target does not, so applying creates a new file there.
  WriteFile(prog + "/plugin/deep/plug_new.so.update", "plugin");
  // A file cannot replace the directory, so this one must be removed instead.
  WriteFile(prog + "/folder.update", "a folder cannot be replaced by a file");
  WriteFile(outside + "/other.update", "not ours");
  // outside/other.update is reachable only through this link and must be left alone.
  ASSERT_EQ(symlink(outside.c_str(), (prog + "/linked").c_str()), 0);

  std::string record = root + "/args";
  ScopedEnv launcher("FAKE_LAUNCHER", LAUNCH_PATH);
  ScopedEnv rec("FAKE_RECORD", record.c_str());
  // The fake program reports whether this file still exists just before it exits.
  ScopedEnv watch("FAKE_WATCH", (prog + "/data.txt.update").c_str());
  ScopedEnv detach("FAKE_DETACH", detached ? "1" : nullptr);
  std::string program = prog + "/mirvanel";
  // "b c" checks that an argument with a space reaches the restarted program whole.
  std::vector<char*> argv{program.data(), const_cast<char*>("a"), const_cast<char*>("b c"), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ), 0);
  int status = 0;
  // This waits only for the fake program; the launcher it started keeps running.
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_EQ(WEXITSTATUS(status), 0);

  // The record appears only when the restarted program runs, because FAKE_LAUNCHER was unset
  // before the launcher started.
  ASSERT_TRUE(WaitForFile(record)) << "the program was not started again";
  EXPECT_EQ(ReadFile(record + ".closing"), "waiting");  // nothing moved while it ran
  EXPECT_EQ(ReadFile(record), "a\nb c\n");
  EXPECT_EQ(ReadFile(prog + "/data.txt"), "new");
  EXPECT_EQ(Mode(prog + "/data.txt"), 0640u);
  EXPECT_EQ(ReadFile(prog + "/plugin/deep/plug_new.so"), "plugin");
  EXPECT_TRUE(std::filesystem::is_directory(prog + "/folder"));
  EXPECT_FALSE(std::filesystem::exists(prog + "/folder.update"));  // removed, so no loop
  // Everything inside was applied or removed, and the linked file is not searched.
  EXPECT_FALSE(updater::FindUpdateFiles(prog));
  EXPECT_EQ(ReadFile(outside + "/other.update"), "not ours");
}

TEST(Launcher, WaitsAppliesAndRestartsWithTheArguments) {
  WaitsAppliesAndRestarts(false);
  WaitsAppliesAndRestarts(true);
}

// The launcher is run directly with only a program path: there is no program to wait for, so it
// applies and starts at once.
TEST(Launcher, StartedByHandItDoesNotWait) {
  TempDir dir;
  std::string prog = Real(dir.path());
  std::filesystem::copy_file(FAKE_PROGRAM_PATH, prog + "/mirvanel");
  chmod((prog + "/mirvanel").c_str(), 0755);
  WriteFile(prog + "/x.update", "new");
  std::string record = prog + "/args";
  ScopedEnv rec("FAKE_RECORD", record.c_str());
  ScopedEnv noLauncher("FAKE_LAUNCHER", nullptr);

  std::string program = prog + "/mirvanel";
  std::vector<char*> argv{const_cast<char*>(LAUNCH_PATH), program.data(), nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, LAUNCH_PATH, nullptr, nullptr, argv.data(), environ), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ASSERT_TRUE(WaitForFile(record));
  // Empty because no arguments followed the program path.
  EXPECT_EQ(ReadFile(record), "");
  EXPECT_EQ(ReadFile(prog + "/x"), "new");

  // No program to start: it says so and fails.
  std::vector<char*> none{const_cast<char*>(LAUNCH_PATH), const_cast<char*>("/nonexistent/mirvanel"), nullptr};
  ASSERT_EQ(posix_spawn(&pid, LAUNCH_PATH, nullptr, nullptr, none.data(), environ), 0);
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  // A program path that does not exist gives a nonzero exit.
  EXPECT_NE(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace mirvanel::test
