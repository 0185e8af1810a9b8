/*
 * Tests the file-backed registry helpers. The Read/Write helpers and RegistryStore take a root and
 * a backslash-separated path, keep each root's keys and values in a file under ConfigFolder, and
 * match names ignoring case. The Registry fixture points MIRVANEL_HOME at a fresh temp folder for
 * each test. Tests cover key creation, default values named by a trailing backslash, and failures
 * that leave the caller's variable unchanged. Further tests cover byte-exact round trips, damaged
 * file lines, and writes from several threads or processes at once.
 */
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <climits>
#include <string>
#include <thread>
#include <vector>

#include "common/RegistryHelpers.h"
#include "platform/Folders.h"
#include "tests/support/TestSupport.h"

// Passed to posix_spawn so that the child processes inherit the MIRVANEL_HOME the fixture set.
extern char** environ;

using namespace mirvanel;
using mirvanel::test::ScopedEnv;
using mirvanel::test::TempDir;

namespace {

class Registry : public ::testing::Test {
protected:
  // Declared before env_ because members are built in declaration order, so the folder's path
  // exists when it is put into the environment.
  TempDir home_;
  ScopedEnv env_{"MIRVANEL_HOME", home_.path().c_str()};
};

// Returns "<default>" whenever the read fails, because failed reads leave v unchanged.
std::string StringAt(RegRoot root, const std::string& path) {
  std::string v = "<default>";
  ReadRegString(root, path, v);
  return v;
}

}  // namespace

TEST_F(Registry, WritingCreatesEveryMissingKeyAndPersistsUnderTheConfigFolder) {
  // The last path segment is the value name; every segment before it becomes a key, created if
  // missing.
  ASSERT_TRUE(WriteRegString(HKEY_LOCAL_MACHINE, "software\\mirvanel\\config\\plug_fennimo_volume", "80"));
  RegistryStore lm(HKEY_LOCAL_MACHINE);
  for (const char* key : {"software", "software\\mirvanel", "software\\mirvanel\\config"})
    EXPECT_TRUE(lm.KeyExists(key)) << key;
  EXPECT_FALSE(lm.KeyExists("software\\mirvanel\\config\\plug_fennimo_volume")) << "a value, not a key";
  // The local machine root is kept in registry/local_machine under ConfigFolder().
  EXPECT_EQ(lm.FilePath(), ConfigFolder() + "/registry/local_machine");
  EXPECT_NE(mirvanel::test::ReadFile(lm.FilePath()).find("plug_fennimo_volume"), std::string::npos);
  EXPECT_EQ(StringAt(HKEY_LOCAL_MACHINE, "software\\mirvanel\\config\\plug_fennimo_volume"), "80");
}

TEST_F(Registry, TrailingBackslashNamesTheDefaultValue) {
  // A trailing backslash leaves an empty value name, the key's default value; the same path
  // without it names a value called command in Open, while the key command still exists.
  ASSERT_TRUE(WriteRegString(HKEY_CLASSES_ROOT, "mirvanel\\Shell\\Open\\command\\", "/opt/m/mirvanel \"%1\""));
  ASSERT_TRUE(WriteRegString(HKEY_CLASSES_ROOT, "mirvanel\\Shell\\Open\\command", "a value named command"));
  EXPECT_EQ(StringAt(HKEY_CLASSES_ROOT, "mirvanel\\Shell\\Open\\command\\"), "/opt/m/mirvanel \"%1\"");
  EXPECT_EQ(StringAt(HKEY_CLASSES_ROOT, "mirvanel\\Shell\\Open\\command"), "a value named command");
  EXPECT_TRUE(RegistryStore(HKEY_CLASSES_ROOT).KeyExists("mirvanel\\Shell\\Open\\command"));
  // GetValue with an empty name finds that default value despite the lower-case path, stored as
  // REG_SZ.
  auto v = RegistryStore(HKEY_CLASSES_ROOT).GetValue("mirvanel\\shell\\open\\command", "");
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(v->type, REG_SZ);
}

TEST_F(Registry, NamesIgnoreCaseAndKeepTheirFirstSpelling) {
  ASSERT_TRUE(WriteRegInteger(HKEY_LOCAL_MACHINE, "Software\\Mirvanel\\LastUpdateTime", 42));
  // The second write updates the same value; the file keeps the first spelling and never shows the
  // upper-case one.
  ASSERT_TRUE(WriteRegInteger(HKEY_LOCAL_MACHINE, "SOFTWARE\\mirvanel\\lastupdatetime", 43));
  std::int32_t v = 0;
  ASSERT_TRUE(ReadRegInteger(HKEY_LOCAL_MACHINE, "software\\MIRVANEL\\LASTUPDATETIME", v));
  EXPECT_EQ(v, 43);
  std::string file = mirvanel::test::ReadFile(RegistryStore(HKEY_LOCAL_MACHINE).FilePath());
  EXPECT_NE(file.find("Software\\Mirvanel"), std::string::npos);
  EXPECT_NE(file.find("LastUpdateTime"), std::string::npos);
  EXPECT_EQ(file.find("SOFTWARE"), std::string::npos);
}

TEST_F(Registry, RootsAreSeparateTrees) {
  ASSERT_TRUE(WriteRegString(HKEY_CLASSES_ROOT, ".mirvanel\\", "mirvanel"));
  ASSERT_TRUE(WriteRegString(HKEY_CURRENT_USER, ".mirvanel\\", "user"));
  EXPECT_EQ(StringAt(HKEY_CLASSES_ROOT, ".mirvanel\\"), "mirvanel");
  EXPECT_EQ(StringAt(HKEY_CURRENT_USER, ".mirvanel\\"), "user");
  EXPECT_EQ(StringAt(HKEY_LOCAL_MACHINE, ".mirvanel\\"), "<default>");
  // A write under a root that IsRegRoot rejects fails; IsRegRoot accepts 2147483650 but not
  // 0x80000005.
  EXPECT_FALSE(WriteRegString(static_cast<RegRoot>(0x80000005u), "a\\b", "x"));
  EXPECT_FALSE(IsRegRoot(0x80000005u));
  EXPECT_TRUE(IsRegRoot(2147483650u));
}

TEST_F(Registry, FailuresLeaveTheCallersDefault) {
  ASSERT_TRUE(WriteRegString(HKEY_LOCAL_MACHINE, "software\\mirvanel\\config\\text", "12"));
  ASSERT_TRUE(WriteRegInteger(HKEY_LOCAL_MACHINE, "software\\mirvanel\\config\\number", 12));
  // Each path makes ReadRegInteger fail and leave n at -7: a string read as an integer, a missing
  // value or key, a path without a backslash, and paths with an empty segment.
  struct Case {
    const char* path;
  } missing[] = {
      {"software\\mirvanel\\config\\text"},    // a string where an integer is expected
      {"software\\mirvanel\\config\\absent"},  // no such value
      {"software\\nowhere\\value"},            // no such key
      {"novalue"},                             // no backslash: names nothing
      {""},
      {"software\\\\mirvanel\\config\\number"},  // an empty key name
      {"\\software\\mirvanel\\config\\number"},
  };
  for (const auto& c : missing) {
    SCOPED_TRACE(c.path);
    std::int32_t n = -7;
    EXPECT_FALSE(ReadRegInteger(HKEY_LOCAL_MACHINE, c.path, n));
    EXPECT_EQ(n, -7);
  }
  // The reverse also fails: an integer value read as a string.
  EXPECT_EQ(StringAt(HKEY_LOCAL_MACHINE, "software\\mirvanel\\config\\number"), "<default>");
  EXPECT_FALSE(WriteRegString(HKEY_LOCAL_MACHINE, "novalue", "x"));
  // An empty segment makes the write fail before any key is made, so key a does not exist
  // afterwards.
  EXPECT_FALSE(WriteRegInteger(HKEY_LOCAL_MACHINE, "a\\\\b\\c", 1));
  EXPECT_FALSE(RegistryStore(HKEY_LOCAL_MACHINE).KeyExists("a"));
}

TEST_F(Registry, ValuesComeBackByteForByte) {
  // Non-ASCII text, tabs, CR LF, percent signs and backslashes must each come back unchanged.
  const std::string texts[] = {"", "plain", "공유 폴더", "tab\there", "line\r\nbreak", "100%25 % \\ end"};
  for (const auto& t : texts) {
    ASSERT_TRUE(WriteRegString(HKEY_CURRENT_USER, "Control Panel\\Desktop\\Wallpaper", t));
    EXPECT_EQ(StringAt(HKEY_CURRENT_USER, "Control Panel\\Desktop\\Wallpaper"), t);
  }
  for (std::int32_t n : {0, 1, -1, INT_MAX, INT_MIN, 0x0A0D0925}) {
    std::int32_t v = 0;
    ASSERT_TRUE(WriteRegInteger(HKEY_CURRENT_USER, "k\\n", n));
    ASSERT_TRUE(ReadRegInteger(HKEY_CURRENT_USER, "k\\n", v));
    EXPECT_EQ(v, n);
  }
  std::string binary;
  for (int b = 0; b < 256; ++b) binary += static_cast<char>(b);
  // All 256 byte values go into a REG_BINARY value; reading it back as REG_SZ fails, so the
  // requested type must match.
  ASSERT_TRUE(RegWriteValue(HKEY_CURRENT_USER, "k\\blob", REG_BINARY, 256, binary.data()));
  std::uint32_t size = 0;
  std::string data;
  ASSERT_TRUE(RegReadValue(HKEY_CURRENT_USER, "k\\blob", REG_BINARY, size, data));
  EXPECT_EQ(size, 256u);
  EXPECT_EQ(data, binary);
  EXPECT_FALSE(RegReadValue(HKEY_CURRENT_USER, "k\\blob", REG_SZ, size, data));
}

TEST_F(Registry, StringsStoreTheirTerminatingZero) {
  ASSERT_TRUE(WriteRegString(HKEY_LOCAL_MACHINE, "k\\s", "ab"));
  std::uint32_t size = 0;
  std::string data;
  ASSERT_TRUE(RegReadValue(HKEY_LOCAL_MACHINE, "k\\s", REG_SZ, size, data));
  // Size 3 for "ab": WriteRegString stores the terminating zero and RegReadValue returns it in
  // data.
  EXPECT_EQ(size, 3u);
  EXPECT_EQ(data, std::string("ab\0", 3));
  // Written raw without the zero (as an update list may): nothing is cut off.
  ASSERT_TRUE(RegWriteValue(HKEY_LOCAL_MACHINE, "k\\raw", REG_SZ, 2, "ab"));
  // A string written raw without its zero still reads back whole, and a zero-size write with
  // nullptr reads back as empty.
  EXPECT_EQ(StringAt(HKEY_LOCAL_MACHINE, "k\\raw"), "ab");
  ASSERT_TRUE(RegWriteValue(HKEY_LOCAL_MACHINE, "k\\empty", REG_SZ, 0, nullptr));
  EXPECT_EQ(StringAt(HKEY_LOCAL_MACHINE, "k\\empty"), "");
  // A four-byte integer is required: a short value would be read past its end.
  ASSERT_TRUE(RegWriteValue(HKEY_LOCAL_MACHINE, "k\\short", REG_DWORD, 2, "\x01\x02"));
  std::int32_t n = 5;
  EXPECT_FALSE(ReadRegInteger(HKEY_LOCAL_MACHINE, "k\\short", n));
  EXPECT_EQ(n, 5);
}

TEST_F(Registry, StoreDeletesValuesAndLeafKeys) {
  RegistryStore cu(HKEY_CURRENT_USER);
  ASSERT_TRUE(cu.SetValue("a\\b", "v", REG_SZ, std::string("x\0", 2)));
  ASSERT_TRUE(cu.CreateKey("a\\b\\c"));
  // Key and value names match ignoring case, and deleting the value a second time fails.
  EXPECT_TRUE(cu.DeleteValue("A\\B", "V"));
  EXPECT_FALSE(cu.DeleteValue("a\\b", "v"));
  EXPECT_FALSE(cu.DeleteKey("a\\b")) << "it still has a subkey";
  EXPECT_TRUE(cu.DeleteKey("a\\b\\c"));
  EXPECT_TRUE(cu.DeleteKey("a\\b"));
  EXPECT_FALSE(cu.KeyExists("a\\b"));
  EXPECT_TRUE(cu.KeyExists("a"));
  // An empty path names no key, so there is nothing to delete.
  EXPECT_FALSE(cu.DeleteKey(""));
}

TEST_F(Registry, DamagedLinesAreSkipped) {
  RegistryStore lm(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(WriteRegInteger(HKEY_LOCAL_MACHINE, "good\\n", 7));
  std::string file = mirvanel::test::ReadFile(lm.FilePath());
  // Appends a value line with an invalid data field, a truncated value line, free text and stray
  // bytes; reads still find the good value, and no key bad is created.
  mirvanel::test::WriteFile(lm.FilePath(), file + "V\tbad\tx\t4\t%zz\nV\ttrunc\nrubbish\n\xff\xfe\n");
  std::int32_t n = 0;
  EXPECT_TRUE(ReadRegInteger(HKEY_LOCAL_MACHINE, "good\\n", n));
  EXPECT_EQ(n, 7);
  EXPECT_FALSE(lm.KeyExists("bad"));
  // A write after the damage must succeed and leave the earlier value readable.
  ASSERT_TRUE(WriteRegInteger(HKEY_LOCAL_MACHINE, "good\\m", 8));
  EXPECT_TRUE(ReadRegInteger(HKEY_LOCAL_MACHINE, "good\\n", n));
}

TEST_F(Registry, ThreadsWritingAtOnceLoseNothing) {
  // Four threads write 25 values each under one key; every value must be readable afterwards, so
  // concurrent writes in one process must not drop each other's changes.
  constexpr int kThreads = 4, kEach = 25;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t] {
      for (int n = 0; n < kEach; ++n)
        WriteRegInteger(HKEY_LOCAL_MACHINE, "software\\race\\t" + std::to_string(t) + "_" + std::to_string(n), n);
    });
  for (auto& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t)
    for (int n = 0; n < kEach; ++n) {
      std::int32_t v = -1;
      EXPECT_TRUE(ReadRegInteger(HKEY_LOCAL_MACHINE, "software\\race\\t" + std::to_string(t) + "_" + std::to_string(n), v));
      EXPECT_EQ(v, n);
    }
}

TEST_F(Registry, TwoProcessesWritingAtOnceLoseNothing) {
  constexpr int kEach = 60;
  const char* prefixes[] = {"first", "second"};
  std::vector<pid_t> pids;
  std::string count = std::to_string(kEach);
  for (const char* prefix : prefixes) {
    // Each child gets a prefix and a count and is expected to write values prefix0 up to prefix59
    // under software\race, which the loop below reads back.
    char* argv[] = {const_cast<char*>(MIRVANEL_REGISTRY_WRITER), const_cast<char*>(prefix), count.data(), nullptr};
    pid_t pid;
    ASSERT_EQ(posix_spawn(&pid, MIRVANEL_REGISTRY_WRITER, nullptr, nullptr, argv, environ), 0);
    pids.push_back(pid);
  }
  for (pid_t pid : pids) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Each child must exit normally with status 0 before the values are checked.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  for (const char* prefix : prefixes)
    for (int n = 0; n < kEach; ++n) {
      std::int32_t v = -1;
      std::string path = std::string("software\\race\\") + prefix + std::to_string(n);
      EXPECT_TRUE(ReadRegInteger(HKEY_LOCAL_MACHINE, path, v)) << path;
      EXPECT_EQ(v, n);
    }
}

// Positions count from 1 and mean the last match, with 0 for no match: "a\\b\\c" gives 4.
TEST(RegistryHelpers, LastCharPosCountsFromOne) {
  struct Case {
    const char* text;
    int pos;
  } cases[] = {{"a\\b\\c", 4}, {"\\", 1}, {"abc\\", 4}, {"abc", 0}, {"", 0}};
  for (const auto& c : cases) EXPECT_EQ(LastCharPos('\\', c.text), c.pos) << c.text;
}
