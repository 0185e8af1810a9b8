/*
 * Tests how ChangeHub hands file system changes to subscribers. subscribe returns a token,
 * setFolders ties that token to the folders it watches, and unsubscribe ends delivery. Changes
 * come either from the kernel, when kernelWatching is true, or from inject, and each one reaches
 * only the subscribers whose folders it concerns. The tests wait for callbacks instead of
 * expecting them before a call returns, so Recorder guards what it collects with a mutex and
 * signals each arrival.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <vector>

#include "platform/shell/ChangeHub.h"
#include "tests/support/TestSupport.h"

using namespace mirvanel;
using K = ShellChangeKind;

namespace {

// Collects what a subscriber hears, waiting for a wanted change.
struct Recorder {
  std::mutex m;
  std::condition_variable cv;
  std::vector<ShellChange> seen;

  void add(const ShellChange& c) {
    std::lock_guard lock(m);
    seen.push_back(c);
    cv.notify_all();
  }
  // Waits up to five seconds, rechecking every recorded change after each add. Returns false on
  // timeout.
  bool waitFor(const ShellChange& wanted) {
    std::unique_lock lock(m);
    return cv.wait_for(lock, std::chrono::seconds(5), [&] {
      for (auto& c : seen)
        if (c == wanted) return true;
      return false;
    });
  }
  // Checks only what has already arrived, without waiting. Used for changes that must not come, or
  // that came before one already waited for.
  bool has(const ShellChange& wanted) {
    std::lock_guard lock(m);
    for (auto& c : seen)
      if (c == wanted) return true;
    return false;
  }
};

}  // namespace

TEST(ChangeHub, KernelReportsReachTheWatcherOfThatFolder) {
  ChangeHub hub;
  if (!hub.kernelWatching()) GTEST_SKIP() << "no inotify here";
  test::TempDir dir, other;
  Recorder rec, rec2;
  int token = hub.subscribe([&](const ShellChange& c) { rec.add(c); });
  int token2 = hub.subscribe([&](const ShellChange& c) { rec2.add(c); });
  // Each subscriber watches a different temporary folder, so rec2 must hear nothing from dir.
  hub.setFolders(token, {dir.path()});
  hub.setFolders(token2, {other.path()});

  test::WriteFile(dir.file("new.txt"), "x");
  EXPECT_TRUE(rec.waitFor({K::FileCreate, dir.file("new.txt"), ""}));
  ASSERT_EQ(mkdir(dir.file("sub").c_str(), 0755), 0);
  EXPECT_TRUE(rec.waitFor({K::FolderCreate, dir.file("sub"), ""}));
  ASSERT_EQ(std::rename(dir.file("new.txt").c_str(), dir.file("renamed.txt").c_str()), 0);
  // A rename inside the folder arrives as one FileRename carrying the old and new paths.
  EXPECT_TRUE(rec.waitFor({K::FileRename, dir.file("new.txt"), dir.file("renamed.txt")}));
  ASSERT_EQ(std::remove(dir.file("renamed.txt").c_str()), 0);
  EXPECT_TRUE(rec.waitFor({K::FileDelete, dir.file("renamed.txt"), ""}));
  // Checked after the other waits, which gives a stray delivery time to arrive.
  EXPECT_FALSE(rec2.has({K::FileCreate, dir.file("new.txt"), ""}));

  hub.unsubscribe(token);
  hub.unsubscribe(token2);
}

TEST(ChangeHub, InjectedChangesAreRoutedByFolder) {
  ChangeHub hub;
  Recorder a, b;
  int ta = hub.subscribe([&](const ShellChange& c) { a.add(c); });
  int tb = hub.subscribe([&](const ShellChange& c) { b.add(c); });
  hub.setFolders(ta, {"/x/a"});
  hub.setFolders(tb, {"/x/b"});
  hub.inject({K::FileCreate, "/x/a/file", ""});
  hub.inject({K::FileRename, "/x/a/f", "/x/b/f"});  // both folders hear a move between them
  hub.inject({K::DriveAdd, "/media/stick", ""});    // drives concern everyone
  // Waits for the last injected change first. The has checks below assume the earlier changes
  // reached each subscriber before it.
  EXPECT_TRUE(a.waitFor({K::DriveAdd, "/media/stick", ""}));
  EXPECT_TRUE(b.waitFor({K::DriveAdd, "/media/stick", ""}));
  EXPECT_TRUE(a.has({K::FileCreate, "/x/a/file", ""}));
  EXPECT_FALSE(b.has({K::FileCreate, "/x/a/file", ""}));
  EXPECT_TRUE(a.has({K::FileRename, "/x/a/f", "/x/b/f"}));
  EXPECT_TRUE(b.has({K::FileRename, "/x/a/f", "/x/b/f"}));
  hub.unsubscribe(ta);
  hub.unsubscribe(tb);
}

TEST(ChangeHub, NoCallbackAfterUnsubscribe) {
  ChangeHub hub;
  std::atomic<int> calls{0};
  std::atomic<bool> gone{false};
  std::atomic<bool> lateCall{false};
  int token = hub.subscribe([&](const ShellChange&) {
    if (gone) lateCall = true;
    // The sleep keeps changes queued, so unsubscribe runs while callbacks are still pending.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ++calls;
  });
  hub.setFolders(token, {"/x"});
  for (int i = 0; i < 50; ++i) hub.inject({K::FileChange, "/x/f" + std::to_string(i), ""});
  while (calls == 0) std::this_thread::yield();
  hub.unsubscribe(token);
  // Set only after unsubscribe returns, so a callback that sees it began after unsubscribe.
  gone = true;
  hub.inject({K::FileChange, "/x/last", ""});
  // Gives any queued or late change time to be delivered before the check.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(lateCall);
}
