/*
 * Checks that writing a file atomically removes only the stale leftovers named after that same
 * target. Two helpers back-date entries and list a folder's names, so the test can compare the
 * folder's contents after one write.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <set>

#include "platform/FileIO.h"
#include "tests/support/TestSupport.h"

namespace mirvanel {
namespace {

// Sets both access and modification time to the given number of seconds before now.
// AT_SYMLINK_NOFOLLOW stamps a link itself rather than its target. A failing call records a fatal
// failure and returns from this helper only.
void Age(const std::string& path, time_t seconds) {
  const time_t then = time(nullptr) - seconds;
  struct timespec times[2] = {{then, 0}, {then, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// Keeps only the entry names, without the folder, so the set compares directly with the expected
// names.
std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

// What a killed writer left goes at the next write of that file; a write in
// progress (a young temporary file) and other files stay.
TEST(FileIO, AWriteRemovesTheStaleTemporaryFilesOfItsTarget) {
  test::TempDir dir;
  const std::string target = dir.file("config.ini");
  for (const char* name : {"config.ini.a1B2c3", "config.ini.ZZZZZZ", "config.ini.young1", "config.ini.bak",
                           "config.ini.abc", "other.ini.a1B2c3", "config.ini.abcdefg"}) {
    test::WriteFile(dir.file(name), "x");
    if (std::string(name) != "config.ini.young1") Age(dir.file(name), 3600);
  }
  std::filesystem::create_directory(dir.file("config.ini.dir123"));
  Age(dir.file("config.ini.dir123"), 3600);

  ASSERT_TRUE(WriteFileAtomic(target, "[config]\n"));
  EXPECT_EQ(test::ReadFile(target), "[config]\n");
  // Of these names, only config.ini.a1B2c3 and config.ini.ZZZZZZ go: each has a six-character
  // suffix after the target's name and is an hour old. The three- and seven-character suffixes,
  // the unaged young1, the other target's file and the aged directory all remain.
  EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"config.ini", "config.ini.young1", "config.ini.bak",
                                                      "config.ini.abc", "other.ini.a1B2c3", "config.ini.abcdefg",
                                                      "config.ini.dir123"}));
}

}  // namespace
}  // namespace mirvanel
