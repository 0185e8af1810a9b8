/*
 * Exercises the platform shell layer without any GUI. ShellNamespace parses, normalizes and lists
 * paths and virtual folders, and ShellFileNames and ShellTrash change the disk under no-replace
 * rules. The change pipeline is checked piece by piece: InotifyTranslator turns raw inotify masks
 * into ShellChange records, DuplicateFilter folds repeated changes into one trailing report, and
 * Debouncer bounds how long a burst can put off work. Each test builds its own temporary folders.
 * The time-based classes are driven with explicit millisecond values instead of a clock, so every
 * deadline is exact.
 */
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/shell/Debouncer.h"
#include "platform/shell/DuplicateFilter.h"
#include "platform/shell/InotifyTranslator.h"
#include "platform/shell/ShellFileNames.h"
#include "platform/shell/ShellNamespace.h"
#include "platform/shell/ShellTrash.h"
#include "tests/support/TestSupport.h"

using namespace mirvanel;
namespace NS = ShellNamespace;
using K = ShellChangeKind;

TEST(ShellNamespace, PathsAndIdsRoundTrip) {
  test::TempDir dir;
  test::WriteFile(dir.file("a.txt"), "x");
  // The doubled slash and the "." segment are normalized away before the id is built, so PathOf
  // gives back the plain path and last() is just the file name.
  auto id = NS::Parse(dir.path() + "//./a.txt");
  ASSERT_TRUE(id);
  EXPECT_EQ(NS::PathOf(*id), dir.path() + "/a.txt");
  EXPECT_EQ(id->last(), "a.txt");
  EXPECT_EQ(NS::PathOf(id->parent()), dir.path());

  // Parse fails for an absolute path that does not exist and for any relative path. An empty
  // string parses to the Computer id, whose path, like the Desktop's, is empty.
  EXPECT_FALSE(NS::Parse(dir.path() + "/missing"));
  EXPECT_FALSE(NS::Parse("relative/path"));
  EXPECT_EQ(*NS::Parse(""), ShellId::Computer());
  EXPECT_EQ(NS::PathOf(ShellId::Computer()), "");
  EXPECT_EQ(NS::PathOf(ShellId::Desktop()), "");
  // A child "/" of Computer is the file-system root, so real paths hang below Computer.
  EXPECT_EQ(NS::PathOf(ShellId::Computer().child("/")), "/");
  EXPECT_EQ(NS::PathOf(ShellId::Home()), NS::HomePath());
}

TEST(ShellNamespace, NormalizeTable) {
  const std::pair<const char*, const char*> cases[] = {
      {"/", "/"}, {"/a/b/", "/a/b"}, {"//a//b", "/a/b"}, {"/a/./b", "/a/b"}, {"/a/b/..", "/a"}, {"/..", "/"},
  };
  // Trailing and repeated slashes and "." segments collapse, and ".." drops the previous segment.
  // A ".." at the root stays at "/".
  for (auto [in, out] : cases) EXPECT_EQ(NS::NormalizePath(in), out) << in;
}

TEST(ShellNamespace, VirtualFoldersAndHiddenAttribute) {
  // With hidden entries excluded, the Desktop holds exactly Home then Computer, and Computer lists
  // the root "/" first.
  auto desktop = NS::Children(ShellId::Desktop(), false);
  EXPECT_EQ(desktop, (std::vector<std::string>{ShellId::kHome, ShellId::kComputer}));
  auto computer = NS::Children(ShellId::Computer(), false);
  ASSERT_FALSE(computer.empty());
  EXPECT_EQ(computer[0], "/");

  test::TempDir dir;
  test::WriteFile(dir.file(".secret"), "");
  test::WriteFile(dir.file("open"), "");
  auto id = *NS::Parse(dir.path());
  EXPECT_TRUE(NS::Info(id.child(".secret")).isHidden);
  EXPECT_FALSE(NS::Info(id.child("open")).isHidden);
  // A leading dot marks a name hidden: Children with false omits it, and with true it returns both
  // entries.
  EXPECT_EQ(NS::Children(id, false), std::vector<std::string>{"open"});
  EXPECT_EQ(NS::Children(id, true).size(), 2u);
}

TEST(ShellNamespace, NonUtf8NameStaysReachable) {
  test::TempDir dir;
  const std::string name = "caf\xE9.txt";  // Latin-1 bytes, not UTF-8
  test::WriteFile(dir.file(name), "12345");
  auto id = *NS::Parse(dir.path());
  auto kids = NS::Children(id, true);
  ASSERT_EQ(kids.size(), 1u);
  // The child name comes back as the raw bytes, and Info with those bytes still reaches the 5-byte
  // file. Only DisplayName replaces the byte that is not valid UTF-8, using the UTF-8 form of the
  // replacement character.
  EXPECT_EQ(kids[0], name);
  EXPECT_EQ(NS::Info(id.child(kids[0])).size, 5);
  EXPECT_EQ(NS::DisplayName(id.child(name)), "caf\xEF\xBF\xBD.txt");
}

TEST(ShellNamespace, MountTableKeepsRealVolumes) {
  const std::string table =
      "proc /proc proc rw 0 0\n"
      "/dev/sda1 / ext4 rw 0 0\n"
      "/dev/sdb1 /media/usb\\040stick vfat rw 0 0\n"
      "tmpfs /run tmpfs rw 0 0\n"
      "/dev/sdb1 /media/usb\\040stick vfat rw 0 0\n";
  // The proc, tmpfs and root lines are left out and the \040 escape becomes a space. The repeated
  // sdb1 line yields a single entry.
  EXPECT_EQ(NS::ParseMountTable(table), std::vector<std::string>{"/media/usb stick"});
}

TEST(ShellFileNames, NewNameRules) {
  const std::pair<const char*, bool> cases[] = {
      {"report", true}, {"a\\b", true}, {"..x", true}, {"", false}, {".", false}, {"..", false}, {"a/b", false}, {"/", false},
  };
  // CheckNewName returns an empty string for an acceptable name and error text otherwise.
  // Backslashes and names merely starting with ".." are allowed; empty, ".", ".." and anything
  // with a slash are not.
  for (auto [name, ok] : cases) EXPECT_EQ(ShellFileNames::CheckNewName(name).empty(), ok) << name;
}

TEST(ShellFileNames, RenameNeverReplacesAndCaseCounts) {
  test::TempDir dir;
  test::WriteFile(dir.file("a"), "lower");
  test::WriteFile(dir.file("b"), "other");
  // Renaming onto an existing name fails and leaves the target's contents alone. "a" to "A"
  // succeeds because the names differ by case, and MakeFolder returns error text for an existing
  // name or "..".
  EXPECT_FALSE(ShellFileNames::RenameNoReplace(dir.path(), "a", "b").empty());
  EXPECT_EQ(test::ReadFile(dir.file("b")), "other");
  EXPECT_EQ(ShellFileNames::RenameNoReplace(dir.path(), "a", "A"), "");
  EXPECT_EQ(test::ReadFile(dir.file("A")), "lower");
  EXPECT_FALSE(std::filesystem::exists(dir.file("a")));
  EXPECT_FALSE(ShellFileNames::MakeFolder(dir.path(), "A").empty());  // exists
  EXPECT_FALSE(ShellFileNames::MakeFolder(dir.path(), "..").empty());
  EXPECT_EQ(ShellFileNames::MakeFolder(dir.path(), "new"), "");
}

TEST(ShellTrash, TrashAndRestoreByBytes) {
  test::TempDir home;
  // XDG_DATA_HOME points at a temporary folder, so the home trash is created there rather than in
  // the user's real data folder.
  test::ScopedEnv data("XDG_DATA_HOME", home.path().c_str());
  test::TempDir dir;
  const std::string name = "caf\xE9 100%.txt";
  test::WriteFile(dir.file(name), "content");
  ShellTrash::TrashedItem item;
  ASSERT_EQ(ShellTrash::MoveToTrash(dir.file(name), &item), "");
  EXPECT_FALSE(std::filesystem::exists(dir.file(name)));
  EXPECT_EQ(test::ReadFile(item.trashedPath), "content");
  std::string info = test::ReadFile(item.infoPath);
  // Same volume as the home trash in the test layout, so the path is absolute.
  if (item.trashedPath.rfind(home.path(), 0) == 0) {
    // The info file records the original path percent-encoded byte by byte: 0xE9 as %E9, the space
    // as %20 and the percent sign as %25.
    EXPECT_NE(info.find("Path=" + ShellTrash::PercentEncodePath(dir.file(name))), std::string::npos) << info;
    EXPECT_NE(info.find("caf%E9%20100%25.txt"), std::string::npos) << info;
  }
  EXPECT_NE(info.find("DeletionDate="), std::string::npos);

  // A second entry of the same name gets its own trash name.
  test::WriteFile(dir.file(name), "second");
  ShellTrash::TrashedItem item2;
  // Trashing a second file of the same name must not overwrite the first trashed copy, so it gets
  // a different trashedPath.
  ASSERT_EQ(ShellTrash::MoveToTrash(dir.file(name), &item2), "");
  EXPECT_NE(item2.trashedPath, item.trashedPath);

  // Restoring refuses to replace what took the old place.
  test::WriteFile(dir.file(name), "newcomer");
  // Restore returns error text while something else occupies the original path, and it leaves that
  // file untouched. Once the path is free it brings back the first content and deletes its info
  // file.
  EXPECT_NE(ShellTrash::Restore(item), "");
  EXPECT_EQ(test::ReadFile(dir.file(name)), "newcomer");
  std::filesystem::remove(dir.file(name));
  EXPECT_EQ(ShellTrash::Restore(item), "");
  EXPECT_EQ(test::ReadFile(dir.file(name)), "content");
  EXPECT_FALSE(std::filesystem::exists(item.infoPath));
}

TEST(InotifyTranslator, EachKindMapped) {
  struct Case {
    std::uint32_t mask;
    const char* name;
    ShellChange expected;
  };
  // An empty name means the event concerns the watched folder /d itself. Deleting it or moving it
  // away both read as FolderDelete, and an unmount reads as MediaRemove.
  const Case cases[] = {
      {IN_CREATE, "f", {K::FileCreate, "/d/f", ""}},
      {IN_CREATE | IN_ISDIR, "s", {K::FolderCreate, "/d/s", ""}},
      {IN_DELETE, "f", {K::FileDelete, "/d/f", ""}},
      {IN_DELETE | IN_ISDIR, "s", {K::FolderDelete, "/d/s", ""}},
      {IN_MODIFY, "f", {K::FileChange, "/d/f", ""}},
      {IN_CLOSE_WRITE, "f", {K::FileChange, "/d/f", ""}},
      {IN_ATTRIB, "f", {K::AttributesChange, "/d/f", ""}},
      {IN_MOVED_TO, "f", {K::FileCreate, "/d/f", ""}},  // arrived from outside
      {IN_DELETE_SELF, "", {K::FolderDelete, "/d", ""}},
      {IN_MOVE_SELF, "", {K::FolderDelete, "/d", ""}},
      {IN_UNMOUNT, "", {K::MediaRemove, "/d", ""}},
  };
  // Each case uses a fresh translator with the flush output appended, so a case the translator
  // holds back still yields exactly one change.
  for (const auto& c : cases) {
    InotifyTranslator t;
    auto out = t.feed("/d", c.mask, 0, c.name);
    auto tail = t.flush();
    out.insert(out.end(), tail.begin(), tail.end());
    ASSERT_EQ(out.size(), 1u) << c.mask;
    EXPECT_EQ(out[0], c.expected) << c.mask;
  }
}

TEST(InotifyTranslator, RenamePairAndHalfPairs) {
  InotifyTranslator t;
  // IN_MOVED_FROM yields nothing at first and waits for the IN_MOVED_TO carrying the same cookie,
  // here 7. The two halves then join into one FileRename with old and new paths, even across
  // folders.
  EXPECT_TRUE(t.feed("/d", IN_MOVED_FROM, 7, "old").empty());
  auto out = t.feed("/e", IN_MOVED_TO, 7, "new");
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], (ShellChange{K::FileRename, "/d/old", "/e/new"}));

  EXPECT_TRUE(t.feed("/d", IN_MOVED_FROM | IN_ISDIR, 8, "sub").empty());
  out = t.feed("/d", IN_CREATE, 0, "x");  // the pair was broken: the folder left
  // Any other event breaks a pending move: the held folder half is reported as FolderDelete first,
  // then the new event's own change follows.
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], (ShellChange{K::FolderDelete, "/d/sub", ""}));
  EXPECT_EQ(out[1], (ShellChange{K::FileCreate, "/d/x", ""}));

  EXPECT_TRUE(t.feed("/d", IN_MOVED_FROM, 9, "gone").empty());
  // flush reports a move half that is still held as a plain FileDelete.
  out = t.flush();
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].kind, K::FileDelete);
}

TEST(DuplicateFilter, SecondReportWithinWindowTrailsOnce) {
  DuplicateFilter f(1000);
  const ShellChange change{K::FileChange, "/d/f", ""};
  // With a 1000 ms window the first report passes at 0. The repeats at 300 and 600 are held as a
  // single trailing report, due at 1000, the end of the window.
  EXPECT_TRUE(f.offer(change, 0));
  EXPECT_FALSE(f.offer(change, 300));
  EXPECT_FALSE(f.offer(change, 600));  // still one trailing report
  EXPECT_EQ(f.deadline(), 1000);
  EXPECT_FALSE(f.takeDue(999));
  auto due = f.takeDue(1000);
  ASSERT_TRUE(due);
  EXPECT_EQ(*due, change);
  EXPECT_FALSE(f.takeDue(5000));  // only once
  EXPECT_FALSE(f.deadline());
  // The trailing delivery at 1000 opens a new window lasting to 2000, so a repeat at 1500 waits
  // and comes due at 2000. That delivery's window ends at 3000, so a repeat at 3001 passes at
  // once.
  EXPECT_FALSE(f.offer(change, 1500));  // within the window of the trailing delivery
  EXPECT_TRUE(f.takeDue(2000));
  EXPECT_TRUE(f.offer(change, 3001));   // the window has passed: at once
}

TEST(DuplicateFilter, DifferentReportsPassAndEmptyPathsNeverFold) {
  DuplicateFilter f(1000);
  // Folding needs the same kind and path, so a different path or kind passes. Changes with an
  // empty path pass every time, and no trailing report is ever scheduled for them.
  EXPECT_TRUE(f.offer({K::FileChange, "/d/a", ""}, 0));
  EXPECT_TRUE(f.offer({K::FileChange, "/d/b", ""}, 10));
  EXPECT_TRUE(f.offer({K::FileCreate, "/d/b", ""}, 20));
  EXPECT_TRUE(f.offer({K::FolderUpdate, "", ""}, 30));
  EXPECT_TRUE(f.offer({K::FolderUpdate, "", ""}, 40));
  EXPECT_FALSE(f.deadline());
}

TEST(Debouncer, RestartsButWaitsAtMostTheLimit) {
  struct Case {
    std::vector<std::int64_t> triggers;
    std::int64_t due;
  };
  // Each trigger pushes the deadline to 500 ms after it, but never past 2000 ms after the first.
  // {0, 400} gives 900, while 1600 + 500 and 1900 + 500 are both capped to 2000.
  const Case cases[] = {
      {{0}, 500},
      {{0, 400}, 900},
      {{0, 400, 800, 1200, 1600}, 2000},  // a busy folder still syncs after 2 s
      {{0, 450, 900, 1350, 1800, 1900}, 2000},
  };
  for (const auto& c : cases) {
    Debouncer d(500, 2000);
    for (auto t : c.triggers) d.trigger(t);
    EXPECT_EQ(d.deadline(), c.due);
    // The deadline is inclusive: one millisecond early nothing is due, at the deadline it fires
    // once, and afterwards nothing stays pending.
    EXPECT_FALSE(d.takeDue(c.due - 1));
    EXPECT_TRUE(d.takeDue(c.due));
    EXPECT_FALSE(d.pending());
  }
}
