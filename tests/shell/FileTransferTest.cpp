/*
 * Tests FileTransfer, which copies or moves a list of sources into a destination folder. The
 * static Refusal and Conflicts checks can be asked before any transfer. runHere runs the transfer
 * on the calling thread and returns a Result listing the sources done and failed. start runs it on
 * its own thread and calls the callback with the Result, and wait blocks until it ends. The last
 * constructor argument, when true, replaces entries already in the destination.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/shell/FileTransfer.h"
#include "tests/support/TestSupport.h"

using namespace mirvanel;
namespace fs = std::filesystem;

TEST(FileTransfer, RefusesAFolderIntoItselfOrItsDescendant) {
  test::TempDir dir;
  fs::create_directories(dir.file("a/b/c"));
  fs::create_directories(dir.file("ab"));
  // Refusal returns an empty string when the transfer may go ahead and a message otherwise.
  // Copying into the same folder, or into any folder below it, is refused.
  EXPECT_NE(FileTransfer::Refusal(dir.file("a"), dir.file("a")), "");
  EXPECT_NE(FileTransfer::Refusal(dir.file("a"), dir.file("a/b/c")), "");
  EXPECT_EQ(FileTransfer::Refusal(dir.file("a"), dir.file("ab")), "");  // a sibling with a longer name
  EXPECT_EQ(FileTransfer::Refusal(dir.file("a/b"), dir.path()), "");
  // A missing source is refused too.
  EXPECT_NE(FileTransfer::Refusal(dir.file("missing"), dir.path()), "");

  // Running a refused transfer lists the source as failed and creates nothing.
  FileTransfer t(FileTransfer::Mode::Copy, {dir.file("a")}, dir.file("a/b"), false);
  auto r = t.runHere();
  EXPECT_TRUE(r.done.empty());
  ASSERT_EQ(r.failed.size(), 1u);
  EXPECT_FALSE(fs::exists(dir.file("a/b/a")));
}

TEST(FileTransfer, CopyKeepsExistingEntriesUnlessTold) {
  test::TempDir src, dst;
  test::WriteFile(src.file("f.txt"), "new");
  test::WriteFile(src.file("g.txt"), "g");
  test::WriteFile(dst.file("f.txt"), "old");
  // Conflicts lists the sources whose name already exists in the destination.
  EXPECT_EQ(FileTransfer::Conflicts({src.file("f.txt"), src.file("g.txt")}, dst.path()),
            std::vector<std::string>{src.file("f.txt")});

  // With replacing off, the conflicting f.txt is left out of done and the old content stays.
  FileTransfer keep(FileTransfer::Mode::Copy, {src.file("f.txt"), src.file("g.txt")}, dst.path(), false);
  auto r = keep.runHere();
  EXPECT_EQ(r.done, std::vector<std::string>{src.file("g.txt")});
  EXPECT_EQ(test::ReadFile(dst.file("f.txt")), "old");
  EXPECT_EQ(test::ReadFile(dst.file("g.txt")), "g");

  FileTransfer replace(FileTransfer::Mode::Copy, {src.file("f.txt")}, dst.path(), true);
  EXPECT_EQ(replace.runHere().done.size(), 1u);
  EXPECT_EQ(test::ReadFile(dst.file("f.txt")), "new");
}

TEST(FileTransfer, MovesTreesAndCopiesLinksAsLinks) {
  test::TempDir src, dst;
  fs::create_directories(src.file("tree/inner"));
  test::WriteFile(src.file("tree/inner/x"), "xx");
  // The link is dangling, so copying it must not follow its target.
  ASSERT_EQ(symlink("/nonexistent/target", src.file("tree/link").c_str()), 0);
  FileTransfer copy(FileTransfer::Mode::Copy, {src.file("tree")}, dst.path(), false);
  auto r = copy.runHere();
  // The message is built only when the check fails, so front is called only on a list that is not
  // empty.
  EXPECT_TRUE(r.failed.empty()) << r.failed.front();
  EXPECT_EQ(test::ReadFile(dst.file("tree/inner/x")), "xx");
  EXPECT_EQ(fs::read_symlink(dst.file("tree/link")), "/nonexistent/target");
  // Only the two bytes of x count; the link adds none.
  EXPECT_EQ(copy.bytesDone(), 2);

  fs::remove_all(dst.file("tree"));
  FileTransfer move(FileTransfer::Mode::Move, {src.file("tree")}, dst.path(), false);
  r = move.runHere();
  EXPECT_TRUE(r.failed.empty());
  EXPECT_FALSE(fs::exists(src.file("tree")));
  EXPECT_EQ(test::ReadFile(dst.file("tree/inner/x")), "xx");
}

TEST(FileTransfer, RunsOnItsThreadAndReportsOnce) {
  test::TempDir src, dst;
  test::WriteFile(src.file("a"), std::string(300000, 'a'));
  std::atomic<int> reports{0};
  FileTransfer::Result got;
  {
    FileTransfer t(FileTransfer::Mode::Copy, {src.file("a")}, dst.path(), false);
    t.start([&](const FileTransfer::Result& r) {
      got = r;
      ++reports;
    });
    t.wait();
    EXPECT_TRUE(t.finished());
    EXPECT_EQ(t.bytesTotal(), 300000);
  }
  EXPECT_EQ(reports, 1);
  EXPECT_EQ(got.done.size(), 1u);
  EXPECT_EQ(fs::file_size(dst.file("a")), 300000u);
}

TEST(FileTransfer, CancelLeavesNoHalfCopy) {
  test::TempDir src, dst;
  test::WriteFile(src.file("big"), std::string(1 << 20, 'b'));
  FileTransfer t(FileTransfer::Mode::Copy, {src.file("big")}, dst.path(), false);
  // Cancelled before running, so runHere reports cancelled and no partial copy of big is left in
  // the destination.
  t.cancel();
  auto r = t.runHere();
  EXPECT_TRUE(r.cancelled);
  EXPECT_FALSE(fs::exists(dst.file("big")));
}
