/*
 * Runs UploadJob from start to finish against an in-memory channel and host, and checks how files
 * are split into parts, retried, refused, posted and counted. FakeChannel sends each successful
 * part through the real UploadPartBody::Stream. It then decodes the Base64 that was produced and
 * keeps the raw bytes, so a test can join the stored parts and compare them with the file on disk.
 * FakeUploadHost copies the current item record each time Notice is called, which is how tests see
 * every retry message and the final outcome. The Upload fixture writes pattern files into a temp
 * dir, queues them and runs one job; tests that loop reassign all three members so each round
 * starts clean.
 */
#include <unistd.h>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>

#include "common/FieldScrambler.h"
#include "engine/PartPlan.h"
#include "engine/TransferTexts.h"
#include "engine/UploadIndexPost.h"
#include "engine/UploadJob.h"
#include "engine/UploadPartBody.h"
#include "tests/support/TestSupport.h"
#include "tests/updown/UpdownTestUtil.h"

namespace mirvanel {
namespace {

// Part size the tests expect: a file of exactly kSplit bytes fits one part, and kSplit + 1 needs a
// second part of one byte.
constexpr std::int64_t kSplit = 1048576;

struct SentPart {
  std::int64_t start, size;
};

// Stores each part through the real part body into memory; scripted faults.
class FakeChannel : public UploadChannel {
public:
  // Once the deque is empty, every later try succeeds, so a script only needs entries up to its
  // last scripted fault.
  std::deque<std::string> partFaults;  // "" = success, taken one per try
  std::string postFault, categoryFault, mark;
  std::vector<SentPart> sent;
  std::vector<std::string> stored;  // decoded bytes per stored part
  std::vector<std::string> markWrites;
  std::string title, description, categorized;
  int posts = 0;
  // Called after the fault check and before the body streams, so sent already holds the current
  // try when it runs.
  std::function<void(int fd)> duringPart;

  std::string SendPart(int fd, std::int64_t start, std::int64_t size, std::int64_t fileSize,
                       std::string& address) override {
    // Every try is recorded, scripted failures included, so sent counts tries and not stored
    // parts.
    sent.push_back({start, size});
    if (!partFaults.empty()) {
      std::string fault = partFaults.front();
      partFaults.pop_front();
      if (!fault.empty()) return fault;
    }
    if (duringPart) duringPart(fd);
    std::string body;
    // Empty head and tail leave body as pure Base64 text. nullptr means no per-block callback.
    const auto result = UploadPartBody::Stream(
        fd, start, size, fileSize, "", "",
        [&](const char* d, std::size_t n) {
          body.append(d, n);
          return true;
        },
        nullptr);
    if (result != UploadPartBody::Result::Sent) return "part body failed";
    stored.push_back(test::DecodeBase64(body));
    // Numbered by stored.size(), so failed tries use no number: the first stored part is 1, the
    // second 2, and so on.
    address = "http://blog.example/attach/" + std::to_string(stored.size()) + ".tmp";
    return {};
  }
  std::string NewPost(const std::string& t, const std::string& d, std::string& postId) override {
    ++posts;
    title = t;
    description = d;
    if (!postFault.empty()) return postFault;
    // The first post gets id 101, which is why the tests expect "101".
    postId = std::to_string(100 + posts);
    return {};
  }
  std::string SetCategory(const std::string& postId) override {
    categorized = postId;
    // An empty categoryFault, the default, means the category was set.
    return categoryFault;
  }
  std::string ReadMark(std::string& value) override {
    value = mark;
    return {};
  }
  std::string WriteMark(const std::string& value) override {
    markWrites.push_back(value);
    return {};
  }
  // Goes through WriteMark, so a clear shows up in markWrites as an empty string.
  std::string ClearMark() override { return WriteMark(""); }
};

struct Item {
  bool error = false;
  std::string errorText, postId;
};

class FakeUploadHost : public UploadHost {
public:
  // The last member is autoRemove, which UploadMarkOfTheStoragePost sets per case.
  UploadSettings settings{5, 3, false};
  bool terminated = false, yes = true, autoRemove = false;
  int errors = 0, waits = 0;
  std::vector<std::string> questions;
  std::vector<Item> notices;  // the record at each 2024
  std::vector<std::string> logs;  // 2027
  Item record;
  std::function<void(int parts)> onPart;

  bool Terminated() override { return terminated; }
  // Counts every retry delay and returns false once terminated, so a wait can end the job.
  bool Wait(int) override {
    ++waits;
    return !terminated;
  }
  UploadSettings Settings() override { return settings; }
  bool AskYesNo(const std::string& q) override {
    questions.push_back(q);
    return yes;
  }
  // Takes a copy, and BeginItem resets record, so each notice holds only the current item's state
  // at that moment.
  void Notice() override { notices.push_back(record); }
  void Log(const std::string& text) override { logs.push_back(text); }
  void AddError() override { ++errors; }
  int ErrorCount() override { return errors; }
  void SetAutoRemove() override { autoRemove = true; }
  std::string NowText() override { return "2026-12-12 14:05:09"; }
  void SetTotal(int) override {}
  void BeginItem(int, const std::string&) override { record = {}; }
  void BeginFile(std::int64_t) override {}
  void BeginPart(std::int64_t, std::int64_t) override {}
  void SetPartNumber(int parts) override {
    if (onPart) onPart(parts);
  }
  void SetPostId(const std::string& id) override { record.postId = id; }
  void SetError(bool e, const std::string& text) override {
    record.error = e;
    record.errorText = text;
  }
  void ClearErrorFlag() override { record.error = false; }
};

class Upload : public ::testing::Test {
protected:
  // Using the size as the seed gives files of different sizes different bytes.
  std::string Make(const std::string& name, std::int64_t size) {
    test::WriteFile(dir_.file(name), test::PatternBytes(size, static_cast<unsigned>(size)));
    return dir_.file(name);
  }
  void Run(const std::vector<std::string>& paths, bool place = false) {
    queue_->AddFiles(paths);
    // A fresh job per Run; the paths are queued before it starts.
    UploadJob(host_, channel_, *queue_, 1, place).Run();
  }
  test::TempDir dir_;
  FakeChannel channel_;
  FakeUploadHost host_;
  std::unique_ptr<UploadQueue> queue_ = std::make_unique<UploadQueue>();
};

TEST_F(Upload, SplitAndSplitPlusOneByte) {
  for (const std::int64_t size : {kSplit, kSplit + 1}) {
    // The fixture is shared across loop rounds, so channel, host and queue are replaced each time.
    channel_ = FakeChannel();
    host_ = FakeUploadHost();
    queue_ = std::make_unique<UploadQueue>();
    const std::string path = Make("f.bin", size);
    Run({path});
    ASSERT_EQ(host_.notices.size(), 1u);
    EXPECT_FALSE(host_.notices[0].error) << host_.notices[0].errorText;
    std::string joined;
    for (const auto& part : channel_.stored) joined += part;
    EXPECT_EQ(joined, test::ReadFile(path));
    // kSplit gives one part; kSplit + 1 gives two, the last holding 1 byte.
    const std::size_t parts = size == kSplit ? 1 : 2;
    ASSERT_EQ(channel_.sent.size(), parts);
    EXPECT_EQ(channel_.sent.back().size, size == kSplit ? kSplit : 1);
    std::vector<std::string> addresses;
    for (std::size_t i = 1; i <= parts; ++i) addresses.push_back("http://blog.example/attach/" + std::to_string(i) + ".tmp");
    EXPECT_EQ(channel_.title, "f.bin");
    // The expected description lists the addresses in storage order, numbered from 1.
    EXPECT_EQ(channel_.description, UploadIndexPost::Description(size, "f.bin", addresses));
    EXPECT_EQ(channel_.categorized, "101");
    EXPECT_EQ(host_.notices[0].postId, "101");
    EXPECT_EQ(queue_->Items()[0].done, 1);
  }
}

TEST_F(Upload, PartFailingTwiceThenSucceeding) {
  const std::string path = Make("f.bin", 2 * kSplit + 5);
  // Part 0 succeeds, part 1 fails twice, then part 1's third try and part 2 succeed: 5 tries, 3
  // stored parts, 2 waits.
  channel_.partFaults = {"", "(500) boom", "(500) boom", "", ""};
  Run({path});
  ASSERT_EQ(host_.notices.size(), 3u);  // two retries, then the file
  // Each retry notice names the failing part's start, kSplit, and counts the retry, 1 and then 2.
  EXPECT_EQ(host_.notices[0].errorText, RetryText(kTransferErrorLead, kSplit, 3, 1));
  EXPECT_EQ(host_.notices[1].errorText, RetryText(kTransferErrorLead, kSplit, 3, 2));
  EXPECT_FALSE(host_.notices[2].error);
  EXPECT_EQ(host_.waits, 2);
  ASSERT_EQ(channel_.sent.size(), 5u);
  EXPECT_EQ(channel_.sent[3].start, kSplit);  // the failed part again
  EXPECT_EQ(channel_.sent[4].start, 2 * kSplit);
  EXPECT_EQ(channel_.stored.size(), 3u);
}

TEST_F(Upload, PartFailingEveryTryFailsTheFileAndTheNextGoesOn) {
  const std::string bad = Make("bad.bin", 10), good = Make("good.bin", 20);
  // All six tries of bad.bin's single part fail. The deque is then empty, so good.bin's one try
  // succeeds.
  channel_.partFaults = std::deque<std::string>(6, "(1) refused");
  Run({bad, good});
  EXPECT_EQ(channel_.sent.size(), 7u);  // 1 + 5 tries for bad, 1 for good
  ASSERT_EQ(host_.notices.size(), 7u);
  // Notices 0 to 4 are the five retries; notice 5 is the give-up and notice 6 is good.bin.
  EXPECT_EQ(host_.notices[5].errorText, "(1) refused " + GaveUpText(5));
  EXPECT_TRUE(host_.notices[5].error);
  EXPECT_FALSE(host_.notices[6].error);
  // Only good.bin reaches the index post, and only bad.bin counts as an error.
  EXPECT_EQ(channel_.posts, 1);
  EXPECT_EQ(host_.errors, 1);
  EXPECT_EQ(queue_->Items()[0].done, 0);
  EXPECT_EQ(queue_->Items()[1].done, 1);
}

TEST_F(Upload, FilesThatCannotBeStored) {
  const std::string empty = Make("empty.bin", 0);
  const std::string huge = dir_.file("huge.bin");
  test::WriteFile(huge, "");
  // Extending an empty file makes a sparse file one byte over the limit without writing data.
  ASSERT_EQ(truncate(huge.c_str(), PartPlan::MaxFileSize(1) + 1), 0);  // sparse
  Run({dir_.file("missing.bin"), empty, huge});
  ASSERT_EQ(host_.notices.size(), 3u);
  EXPECT_EQ(host_.notices[0].errorText, "missing.bin 파일이 존재하지 않습니다.");
  EXPECT_EQ(host_.notices[1].errorText, kEmptyFile);
  EXPECT_EQ(host_.notices[2].errorText, "업로드 가능한 최대크기는 1,258,291,200 (1.2 G) 입니다.");
  // None of the three files sends a part, and each adds one error.
  EXPECT_TRUE(channel_.sent.empty());
  EXPECT_EQ(host_.errors, 3);
}

TEST_F(Upload, FileGrowingDuringUploadFailsWithoutRetrying) {
  const std::string path = Make("grow.bin", 2 * kSplit);
  // On the second part's try the file is rewritten larger. Stream still receives the old size,
  // reports a changed file, and the job neither waits, retries nor posts.
  channel_.duringPart = [&](int) {
    if (channel_.sent.size() == 2) test::WriteFile(path, test::PatternBytes(2 * kSplit + 9));
  };
  Run({path});
  ASSERT_EQ(host_.notices.size(), 1u);
  EXPECT_EQ(host_.notices[0].errorText, kFileChanged);
  EXPECT_EQ(channel_.posts, 0);
  EXPECT_EQ(host_.waits, 0);
}

// The parts and the index post exist: the file is stored (and gets its row);
// the refusal is a log line under it.
TEST_F(Upload, CategoryRefusedStillStoresTheFile) {
  // The category fault comes after the index post already has id 101.
  channel_.categoryFault = "(403) no such category";
  Run({Make("f.bin", 10)});
  ASSERT_EQ(host_.notices.size(), 1u);
  EXPECT_FALSE(host_.notices[0].error);
  EXPECT_EQ(host_.notices[0].postId, "101");
  EXPECT_EQ(host_.errors, 0);
  EXPECT_EQ(host_.logs, std::vector<std::string>{std::string(kCategoryNotSet) + " (403) no such category"});
}

TEST_F(Upload, IndexPostFaultAndMissingId) {
  channel_.postFault = "(2) no";
  Run({Make("f.bin", 10)});
  // The channel's fault text becomes the item's error as it stands.
  EXPECT_EQ(host_.notices.at(0).errorText, "(2) no");
  // Without a post id, SetCategory is never called.
  EXPECT_TRUE(channel_.categorized.empty());
}

TEST_F(Upload, CancelBetweenPartsSendsNoIndex) {
  // SetPartNumber reaches onPart. Cancelling after the first part stops the job before part two,
  // before any notice, and before g.bin.
  host_.onPart = [&](int parts) {
    if (parts == 1) host_.terminated = true;
  };
  Run({Make("f.bin", 3 * kSplit), Make("g.bin", 10)}, true);
  EXPECT_EQ(channel_.sent.size(), 1u);
  EXPECT_EQ(channel_.posts, 0);
  EXPECT_TRUE(host_.notices.empty());
  // A cancelled job leaves the queue refusing new paths.
  EXPECT_FALSE(queue_->Accepting());
}

TEST_F(Upload, UploadMarkOfTheStoragePost) {
  struct Case {
    const char* mark;
    bool yes, autoRemove;
    std::size_t posts, notices, markWrites;
    bool autoRemoved;
  };
  // Each row gives: the existing mark, the answer to the question, the autoRemove setting, then
  // posts and notices expected per file, mark writes, and whether the host was told to
  // auto-remove.
  const Case cases[] = {
      {"", true, false, 1, 1, 2, false},                          // no mark: written, then cleared
      {"시작시간:x", true, false, 1, 1, 2, false},                  // go on anyway
      {"시작시간:x", false, false, 0, 1, 0, false},                 // refused: one item in error
      {"시작시간:x", false, true, 0, 0, 0, true},                   // refused, row goes quietly
  };
  for (const auto& c : cases) {
    channel_ = FakeChannel();
    host_ = FakeUploadHost();
    queue_ = std::make_unique<UploadQueue>();
    channel_.mark = c.mark;
    host_.yes = c.yes;
    host_.settings.autoRemove = c.autoRemove;
    Run({Make("f.bin", 100), Make("g.bin", 2000)}, true);
    // Two files, so a job that goes on makes two posts.
    EXPECT_EQ(channel_.posts, static_cast<int>(c.posts * 2)) << c.mark << c.yes;
    // If the job goes on, both files give a notice; if it is refused, one notice at most for the
    // whole run.
    EXPECT_EQ(host_.notices.size(), c.notices * (c.posts ? 2 : 1)) << c.mark << c.yes;
    // The question is asked only when a mark is already set.
    EXPECT_EQ(host_.questions.size(), *c.mark ? 1u : 0u);
    ASSERT_EQ(channel_.markWrites.size(), c.markWrites);
    if (c.markWrites) {
      // Arguments are the host's time text, 2 files and 100 + 2000 = 2100 bytes, which the next
      // line shows rendered as 2.1 Kb.
      EXPECT_EQ(channel_.markWrites[0], UploadJob::MarkValue("2026-12-12 14:05:09", 2, 2100));
      EXPECT_EQ(channel_.markWrites[0], "시작시간:2026-12-12 14:05:09, 총파일갯수:2, 총파일크기:2.1 Kb");
      EXPECT_EQ(channel_.markWrites[1], "");
    }
    if (!c.yes && !c.autoRemove) {
      EXPECT_EQ(host_.notices[0].errorText, kMarkRefused);
    }
    EXPECT_EQ(host_.autoRemove, c.autoRemoved);
  }
  // MarkQuestion places the given mark after its lead text, followed by a blank line.
  EXPECT_NE(UploadJob::MarkQuestion("M").find("최종 업로드 정보 - M\r\n\r\n현재 업로드"), std::string::npos);
}

}  // namespace
}  // namespace mirvanel
