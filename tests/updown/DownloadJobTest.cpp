#include <gtest/gtest.h>

#include "engine/DownloadJob.h"
#include "tests/support/TestSupport.h"
#include "tests/updown/DownloadFakes.h"
#include "tests/updown/UpdownTestUtil.h"

namespace mirvanel {
namespace {

using test::FakeHost;
using test::FakeSource;

class DownloadJobs : public ::testing::Test {
protected:
  // A stored file of one part.
  DownloadItem Store(const std::string& name, const std::string& postid, const std::string& bytes) {
    // The address derives from the postid alone, so two files need different postids.
    const std::string address = "http://p/" + postid;
    source_.parts[address] = bytes;
    source_.posts[postid] = {address};
    // The last member is left empty; the size is the byte count.
    return {name, static_cast<std::int64_t>(bytes.size()), postid, {}};
  }
  test::TempDir dir_;
  FakeSource source_;
  FakeHost host_{""};
};

TEST_F(DownloadJobs, FilesGoIntoTheFolderUnderCleanNames) {
  const auto a = Store("a:b?.txt", "1", "alpha");
  const auto b = Store("sub/../b.txt", "2", "beta");
  // With two files the third argument is not used. The cleaned names show ':' and '?' dropped, and
  // '/' dropped from the path-like name.
  DownloadJob(host_, source_).Run({a, b}, dir_.path(), dir_.file("ignored.bin"));
  EXPECT_EQ(test::ReadFile(dir_.file("ab.txt")), "alpha");
  EXPECT_EQ(test::ReadFile(dir_.file("sub..b.txt")), "beta");
  EXPECT_EQ(host_.items, (std::vector<std::string>{"ab.txt", "sub..b.txt"}));
  EXPECT_EQ(host_.total, 2);
  EXPECT_EQ(host_.notices.size(), 2u);
  EXPECT_EQ(host_.errors, 0);
}

TEST_F(DownloadJobs, OneFileGoesToTheChosenPath) {
  const auto a = Store("a.txt", "1", "alpha");
  // With one file the folder argument is not used.
  DownloadJob(host_, source_).Run({a}, dir_.file("nowhere"), dir_.file("chosen.txt"));
  EXPECT_EQ(test::ReadFile(dir_.file("chosen.txt")), "alpha");
}

TEST_F(DownloadJobs, RefusedNamesLookupFaultsAndSkips) {
  const auto bad = Store("..", "1", "x");
  const auto lost = Store("lost.txt", "2", "x");
  const auto skipped = Store("old.txt", "3", "new");
  const auto good = Store("good.txt", "4", "fine");
  // The post for "lost.txt" now lists no addresses.
  source_.posts["2"].clear();
  test::WriteFile(dir_.file("old.txt"), "old");
  host_.settings.existNoAlert = true;
  // With no question and method 2, an existing file is skipped, so "old.txt" keeps its old
  // contents.
  host_.settings.existMethod = 2;
  host_.autoRemoveSetting = true;
  DownloadJob(host_, source_).Run({bad, lost, skipped, good}, dir_.path() + "/", "");
  ASSERT_EQ(host_.notices.size(), 3u);  // the skipped file sends none
  // The name ".." cleans to nothing usable and is refused before any lookup.
  EXPECT_EQ(host_.notices[0], kBadFileName);
  // This is the notice for the file whose post lists no addresses.
  EXPECT_EQ(host_.notices[1], "파일주소가 없습니다.");
  // The file that succeeds sends a notice with empty error text.
  EXPECT_EQ(host_.notices[2], "");
  EXPECT_EQ(host_.errors, 2);
  EXPECT_EQ(test::ReadFile(dir_.file("old.txt")), "old");
  EXPECT_EQ(test::ReadFile(dir_.file("good.txt")), "fine");
  EXPECT_FALSE(host_.autoRemoved);  // only a job without errors goes quietly
  EXPECT_TRUE(host_.asked.empty());
}

TEST_F(DownloadJobs, CleanJobMayRemoveItsRow) {
  const auto a = Store("a.txt", "1", "alpha");
  host_.autoRemoveSetting = true;
  DownloadJob(host_, source_).Run({a}, dir_.path(), "");
  EXPECT_TRUE(host_.autoRemoved);
}

TEST_F(DownloadJobs, CancelStopsBeforeTheNextFile) {
  const auto a = Store("a.txt", "1", "alpha");
  const auto b = Store("b.txt", "2", "beta");
  // Cancellation is raised after the first file's only Get, so the second file is never begun.
  source_.afterGet = [this] { host_.terminated = true; };
  DownloadJob(host_, source_).Run({a, b}, dir_.path(), "");
  EXPECT_EQ(host_.items.size(), 1u);
  ASSERT_EQ(host_.notices.size(), 1u);
  EXPECT_EQ(host_.notices[0], kDownloadCancelled);
}

}  // namespace
}  // namespace mirvanel
