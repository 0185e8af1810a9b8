#include <sys/stat.h>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>

#include "engine/PartDownload.h"
#include "engine/PartLengths.h"
#include "engine/TransferTexts.h"
#include "tests/support/TestSupport.h"
#include "tests/updown/DownloadFakes.h"
#include "tests/updown/UpdownTestUtil.h"

namespace mirvanel {
namespace {

using test::FakeHost;
using test::FakeSource;
using test::FileLength;
using test::PatternBytes;

constexpr std::int64_t kSplit = 1048576;

class Download : public ::testing::Test {
protected:
  // A stored file of size bytes cut into 1 MiB parts at "http://p/N".
  void Store(std::int64_t size) {
    bytes_ = PatternBytes(size, 7);
    job_.parts.clear();
    // Parts are cut at 1 MiB, and the last one takes whatever remains.
    for (std::int64_t at = 0, n = 1; at < size; at += kSplit, ++n) {
      const std::string address = "http://p/" + std::to_string(n);
      source_.parts[address] = bytes_.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(kSplit));
      job_.parts.push_back(address);
    }
    job_.size = size;
    job_.fromList = true;
    job_.target = target_;
  }
  bool Run() {
    PartDownload flow(host_, source_);
    return flow.Run(job_);
  }

  test::TempDir dir_;
  std::string target_ = dir_.file("a.zip");
  FakeSource source_;
  FakeHost host_{target_};
  PartDownload::Job job_;
  std::string bytes_;
};

TEST_F(Download, OneSplitAndOneSplitPlusOneByteRoundTrip) {
  for (const std::int64_t size : {kSplit, kSplit + 1}) {
    for (const bool fromList : {true, false}) {
      source_.gets.clear();
      Store(size);
      job_.fromList = fromList;
      if (!fromList)
        for (auto& [address, part] : std::map(source_.parts)) source_.parts["resolved:" + address] = part;
      ASSERT_TRUE(Run()) << host_.errorText;
      EXPECT_EQ(test::ReadFile(target_), bytes_) << size;
      EXPECT_EQ(source_.gets.size(), job_.parts.size());
      EXPECT_EQ(source_.gets[0].rfind("resolved:", 0) == 0, !fromList);
      // Data and Restart report positions, so the last one equals the file size.
      EXPECT_EQ(host_.bytesDone, size);
    }
  }
  EXPECT_TRUE(host_.notices.empty());
}

TEST_F(Download, FailedTriesAreCutBackAndRetried) {
  using T = FakeSource::Try;
  struct Case {
    const char* what;
    std::deque<T> secondPart;
  };
  const Case cases[] = {
      {"fails twice then succeeds", {T::Status500, T::Status500}},
      {"a 200 reply cut short", {T::Truncated}},
      {"cut short, then no length given", {T::Truncated, T::NoLength}},
  };
  for (const auto& c : cases) {
    // A fresh host clears notices, waits and the error state before each case.
    host_ = FakeHost(target_);
    Store(2 * kSplit + 100);
    source_.script["http://p/2"] = c.secondPart;
    ASSERT_TRUE(Run()) << c.what << ": " << host_.errorText;
    EXPECT_EQ(test::ReadFile(target_), bytes_) << c.what;
    // A reply without a length is still accepted, so only the truncated try counts as a failure in
    // the last case.
    const std::size_t failures = std::count(c.secondPart.begin(), c.secondPart.end(), T::NoLength) ? 1 : c.secondPart.size();
    ASSERT_EQ(host_.notices.size(), failures) << c.what;
    for (std::size_t i = 0; i < failures; ++i) {
      // The arguments are the part's start offset, the 7 from the host settings, and the try
      // number.
      EXPECT_EQ(host_.notices[i], RetryText(kTransferErrorLead, kSplit, 7, static_cast<int>(i + 1))) << c.what;
      // Nothing of the failed try, error page included, is left after the part's start.
      EXPECT_EQ(host_.lengthAtNotice[i], kSplit) << c.what;
    }
    EXPECT_EQ(host_.waits, static_cast<int>(failures));
    EXPECT_FALSE(host_.error);
  }
}

TEST_F(Download, PartFailingEveryTryStopsAtItsStart) {
  Store(3 * kSplit);
  source_.script["http://p/2"] = std::deque<FakeSource::Try>(10, FakeSource::Try::Status500);
  EXPECT_FALSE(Run());
  EXPECT_TRUE(host_.error);
  EXPECT_EQ(host_.errorText, GaveUpText(3));
  EXPECT_EQ(host_.notices.size(), 3u);
  EXPECT_EQ(test::ReadFile(target_), bytes_.substr(0, kSplit));  // ready for a later resume
  // Part 1 takes one Get and part 2 takes three tries before the job gives up.
  EXPECT_EQ(source_.gets.size(), 4u);
}

TEST_F(Download, UnresolvableAddressGivesUp) {
  Store(kSplit);
  job_.fromList = false;
  source_.resolveOk = false;
  EXPECT_FALSE(Run());
  ASSERT_EQ(host_.notices.size(), 3u);
  EXPECT_EQ(host_.notices[0], RetryText(kBadAddressLead, 0, 7, 1));
  EXPECT_EQ(host_.errorText, GaveUpText(3));
  // Resolution fails on each try, so no Get is ever made.
  EXPECT_TRUE(source_.gets.empty());
}

TEST_F(Download, ExistingTargetActions) {
  struct Case {
    bool byQuestion;
    int answer;
    ExistAction action;
    const char* target;  // relative to the folder
  };
  const Case cases[] = {
      {true, 0, ExistAction::Overwrite, "a.zip"},  {true, 1, ExistAction::NewName, "a[2].zip"},
      {true, 2, ExistAction::Skip, "a.zip"},       {true, 3, ExistAction::Resume, "a.zip"},
      {true, 9, ExistAction::Overwrite, "a.zip"},  {false, 1, ExistAction::NewName, "a[2].zip"},
      {false, 2, ExistAction::Skip, "a.zip"},      {false, 3, ExistAction::Resume, "a.zip"},
  };
  test::WriteFile(dir_.file("a[1].zip"), "taken");
  for (const auto& c : cases) {
    test::WriteFile(target_, "old");
    host_ = FakeHost(target_);
    host_.settings.existNoAlert = !c.byQuestion;
    host_.settings.existMethod = c.answer;
    host_.existAnswer = c.answer;
    std::string target = target_;
    PartDownload flow(host_, source_);
    EXPECT_EQ(flow.ChooseTarget(target), c.action) << c.answer;
    EXPECT_EQ(target, dir_.file(c.target)) << c.answer;
    // Only the question path asks the host.
    EXPECT_EQ(host_.asked.size(), c.byQuestion ? 1u : 0u);
  }
  // A missing target needs no choice.
  std::string fresh = dir_.file("new.bin");
  PartDownload flow(host_, source_);
  EXPECT_EQ(flow.ChooseTarget(fresh), ExistAction::Overwrite);
  // A name without an extension gets its "[1]" appended at the end, once the name is taken.
  EXPECT_EQ(PartDownload::UniqueFileName(dir_.file("noext")), dir_.file("noext"));
  test::WriteFile(dir_.file("noext"), "");
  EXPECT_EQ(PartDownload::UniqueFileName(dir_.file("noext")), dir_.file("noext[1]"));
}

TEST_F(Download, OverwriteTruncatesALongerFile) {
  Store(kSplit + 5);
  // The old file is longer than the download, so it must be cut to the new size.
  test::WriteFile(target_, std::string(3 * kSplit, 'x'));
  ASSERT_TRUE(Run()) << host_.errorText;
  EXPECT_EQ(test::ReadFile(target_), bytes_);
}

TEST_F(Download, ResumeFromTwoAndAHalfParts) {
  Store(4 * kSplit - 10);
  // Whole parts 1 and 2, and half of part 3 spoilt: that half is fetched again.
  test::WriteFile(target_, bytes_.substr(0, 2 * kSplit) + std::string(kSplit / 2, 'x'));
  job_.resume = true;
  // The part size comes from a HEAD on part 1. The half of part 3 already on disk is not trusted,
  // so part 3 is fetched whole.
  source_.headLength = kSplit;
  ASSERT_TRUE(Run()) << host_.errorText;
  EXPECT_EQ(test::ReadFile(target_), bytes_);
  EXPECT_EQ(source_.heads, std::vector<std::string>{"http://p/1"});
  EXPECT_EQ(source_.gets, (std::vector<std::string>{"http://p/3", "http://p/4"}));
}

TEST_F(Download, ResumeOfACompleteOrLongerFileFetchesTheLastPartAgain) {
  Store(2 * kSplit);
  // The file is complete plus extra bytes. Only the last part is fetched again, and the junk is
  // cut off.
  test::WriteFile(target_, bytes_ + "trailing junk");
  job_.resume = true;
  source_.headLength = kSplit;
  ASSERT_TRUE(Run()) << host_.errorText;
  EXPECT_EQ(test::ReadFile(target_), bytes_);
  EXPECT_EQ(source_.gets, std::vector<std::string>{"http://p/2"});
}

TEST_F(Download, ResumeWithoutAPartSize) {
  for (const std::int64_t headLength : {std::int64_t{-1}, std::int64_t{0}}) {
    for (const bool yes : {false, true}) {
      Store(2 * kSplit + 3);
      test::WriteFile(target_, bytes_.substr(0, kSplit + 10));
      host_ = FakeHost(target_);
      host_.yes = yes;
      job_.resume = true;
      // A length of -1 or 0 leaves the split unknown, so the host is asked whether to start over.
      source_.headLength = headLength;
      source_.gets.clear();
      EXPECT_EQ(Run(), yes);
      ASSERT_EQ(host_.questions, std::vector<std::string>{kResumeUnknownQuestion});
      if (yes) {
        EXPECT_EQ(test::ReadFile(target_), bytes_);
        // Starting over fetches all three parts.
        EXPECT_EQ(source_.gets.size(), 3u);
      } else {
        EXPECT_EQ(host_.errorText, kResumeUnsupported);
        EXPECT_EQ(FileLength(target_), kSplit + 10);  // kept for another try
        EXPECT_TRUE(source_.gets.empty());
      }
    }
  }
}

TEST_F(Download, ResumeOfOnePartOrWithoutFirstAddress) {
  Store(kSplit - 1);
  // A single part needs no HEAD. The longer file of 'x' is replaced and cut to size.
  test::WriteFile(target_, std::string(kSplit + 7, 'x'));
  job_.resume = true;
  ASSERT_TRUE(Run()) << host_.errorText;
  EXPECT_EQ(test::ReadFile(target_), bytes_);
  EXPECT_TRUE(source_.heads.empty());

  Store(2 * kSplit);
  job_.resume = true;
  job_.fromList = false;
  source_.resolveOk = false;
  // Without a list the first address must resolve before it can be measured. When it cannot, the
  // resume fails.
  EXPECT_FALSE(Run());
  EXPECT_EQ(host_.errorText, kResumeAddressNotFound);
}

TEST_F(Download, CancelBetweenPartsIsNotDone) {
  Store(3 * kSplit);
  source_.afterGet = [this] { host_.terminated = true; };
  EXPECT_FALSE(Run());
  EXPECT_TRUE(host_.error);
  EXPECT_EQ(host_.errorText, kDownloadCancelled);
  EXPECT_EQ(source_.gets.size(), 1u);
  EXPECT_EQ(test::ReadFile(target_), bytes_.substr(0, kSplit));
}

TEST_F(Download, WrongTotalSizeFails) {
  Store(kSplit + 1);
  job_.size = kSplit + 2;
  EXPECT_FALSE(Run());
  EXPECT_TRUE(host_.error);
  // The size the job claims, kSplit + 2, appears in the error with thousands separators.
  EXPECT_NE(host_.errorText.find("1,048,578"), std::string::npos) << host_.errorText;
}

TEST(DownloadName, CleaningAndRefusal) {
  struct Case {
    const char* name;
    bool usable;
    const char* clean;
  };
  const Case cases[] = {
      {"a:b?.txt", true, "ab.txt"},   {"../../etc/passwd", true, "....etcpasswd"},
      {"..", false, ".."},            {"/./", false, "."},
      {"\\:*?\"<>|", false, ""},      {"음악 01.mp3", true, "음악 01.mp3"},
  };
  for (const auto& c : cases) {
    std::string clean;
    EXPECT_EQ(PartDownload::CleanFileName(c.name, clean), c.usable) << c.name;
    EXPECT_EQ(clean, c.clean) << c.name;
  }
  std::string clean;
  // An embedded NUL is dropped like the other characters.
  EXPECT_EQ(PartDownload::CleanFileName(std::string("a\0b", 3), clean), true);
  EXPECT_EQ(clean, "ab");
}

}  // namespace
}  // namespace mirvanel

namespace mirvanel {
namespace {

TEST(PartLengths, EveryPartButTheLastIsAsLongAsTheFirst) {
  struct Case {
    std::int64_t size;
    std::size_t count;
    std::int64_t partSize;
    bool fits;
  } cases[] = {
      {10, 1, 10, true},  {10, 1, 9, false},     {25, 3, 10, true},  {25, 3, 9, true},   {25, 3, 12, true},
      {25, 3, 13, false}, {25, 3, 8, false},     {24, 3, 12, false}, {30, 3, 10, true},  {25, 3, 0, false},
      {25, 3, -1, false}, {0, 1, 0, false},      {1, 2, 1, false},   {3145723, 3, 1048576, true},
  };
  for (const Case& c : cases) {
    PartLengths lengths(c.size, c.count);
    EXPECT_EQ(lengths.Fits(c.partSize), c.fits) << c.size << " " << c.count << " " << c.partSize;
  }

  // Unknown split: the first whole part teaches it; then every length is fixed.
  PartLengths lengths(25, 3);
  EXPECT_EQ(lengths.Expected(0), -1);
  EXPECT_FALSE(lengths.Accept(0, 8));  // three parts of 8 cannot hold 25 bytes
  // Once 10 is learned, each middle part must be 10 and the last must be 25 - 20 = 5.
  EXPECT_TRUE(lengths.Accept(0, 10));
  EXPECT_FALSE(lengths.Accept(1, 9));  // cut short
  EXPECT_TRUE(lengths.Accept(1, 10));
  EXPECT_FALSE(lengths.Accept(2, 10));
  EXPECT_TRUE(lengths.Accept(2, 5));
  // A resume that starts at the last part learns the split from it.
  PartLengths last(25, 3);
  // 25 - 4 leaves 21 bytes for two equal parts, which cannot divide. With 5, each of the first two
  // parts is 10.
  EXPECT_FALSE(last.Accept(2, 4));  // 21 bytes do not split into two equal parts
  EXPECT_TRUE(last.Accept(2, 5));
  EXPECT_EQ(last.Expected(0), 10);
  // One part is the whole file.
  PartLengths one(7, 1);
  // With a single part the length is known from the start.
  EXPECT_EQ(one.Expected(0), 7);
  EXPECT_FALSE(one.Accept(0, 6));
}

}  // namespace
}  // namespace mirvanel
