// The seed download and seed writing jobs on the transfer frame: messages,
// settings, cancel.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>

#include "engine/Tseeddown.h"
#include "engine/Tseedwrite.h"
#include "common/Base64.h"
#include "tests/seeds/BlogParts.h"
#include "tools/testblog/BlogPages.h"
#include "tests/seeds/SeedFixture.h"
#include "tests/support/TestSupport.h"

namespace mirvanel {
namespace {

// Sleeps take no time, so retry waits cost nothing.
class InstantClock final : public TransferClock {
public:
  // Each read moves the clock one millisecond on, so two reads never return the same time.
  std::int64_t NowMs() override { return now_.fetch_add(1) + 1; }
  // Sleep only moves the clock forward and returns at once, and it ignores the cancel signal.
  void Sleep(std::int64_t ms, CancelSignal*) override { now_.fetch_add(ms); }

private:
  // Atomic because the job's thread reads and moves the clock.
  std::atomic<std::int64_t> now_{0};
};

// A window that records every message and answers from a table.
class RecordingWindow {
public:
  // Each message is stored as its number, followed by a space and its text when one is carried.
  explicit RecordingWindow(std::map<unsigned, LResult> answers = {})
      : answers_(std::move(answers)),
        target_(std::make_shared<ThreadMessageTarget>([this](unsigned m, WParam w, LParam l) -> LResult {
          std::lock_guard lock(mutex_);
          std::string text;
          // For 2034 and 2044 the text pointer arrives in the LParam; for 2033 it arrives in the
          // WParam. Every other message is stored as its number alone.
          if (m == 2034 || m == 2044) text = reinterpret_cast<const char*>(l);
          if (m == 2033) text = reinterpret_cast<const char*>(w);
          messages_.push_back(std::to_string(m) + (text.empty() ? "" : " " + text));
          auto it = answers_.find(m);
          // A message missing from the table is answered with 0.
          return it == answers_.end() ? 0 : it->second;
        })) {}
  // Stopping here, in the destructor body, ends the callback before mutex_ and messages_ are
  // destroyed, because the callback captures this.
  ~RecordingWindow() { target_->stop(); }
  std::shared_ptr<MessageTarget> target() { return target_; }
  std::vector<std::string> messages() {
    std::lock_guard lock(mutex_);
    return messages_;
  }

private:
  std::mutex mutex_;
  std::vector<std::string> messages_;
  std::map<unsigned, LResult> answers_;
  // Declared last, so answers_, mutex_ and messages_ are built before the target can call back
  // into them.
  std::shared_ptr<ThreadMessageTarget> target_;
};

struct JobSettings {
  // Five tries yield the five per-try notices expected below, and each retry wait is 1, which
  // InstantClock makes free.
  JobSettings() {
    config.c_upload_fragretry = 5;
    config.c_upload_retrytime = 1;
    config.c_download_existnoalert = false;
    // With auto-delete on, AutoRemove depends on whether any file failed: true with no errors,
    // false with one.
    config.c_transautodelete = true;
  }
  TSimpleConfig config;
};

TEST(Tseeddown, ReportsEachFileAndRetriesAsConfigured) {
  test::TempDir dir;
  test::BlogParts parts;
  JobSettings s;
  // Answering 2034 with Skip leaves the existing old.bin as it is.
  RecordingWindow window(std::map<unsigned, LResult>{{2034, static_cast<LResult>(ExistAction::Skip)}});
  test::WriteFile(dir.file("old.bin"), "old");
  Tseeddown job;
  job.SetSettings(&s.config);
  job.SetClock(std::make_shared<InstantClock>());
  job.SetTarget(window.target());
  job.SetTargetFolder(dir.path());
  job.AddSeedFile({"ok.bin", 5, 1, 0, {parts.Put("ok", "hello")}});
  // old.bin points at a real part, yet it stays "old" because the answer to the existing-file
  // message is Skip.
  job.AddSeedFile({"old.bin", 5, 1, 0, {parts.url("/attachment/1/ok")}});
  job.AddSeedFile({"bad.bin", 5, 1, 0, {parts.url("/missing")}});
  job.Start();
  job.Join();
  EXPECT_EQ(test::ReadFile(dir.file("ok.bin")), "hello");
  EXPECT_EQ(test::ReadFile(dir.file("old.bin")), "old");
  // ok.bin gives one 2026. The skipped old.bin gives only the 2034 carrying its path, with no 2026
  // after it.
  std::vector<std::string> expected = {"2026", "2034 " + dir.file("old.bin")};
  for (int i = 0; i < 5; ++i) expected.push_back("2026");  // a notice per failed try
  expected.push_back("2026");                            // the file failed
  EXPECT_EQ(window.messages(), expected);
  // The text carries the try count 5, which comes from c_upload_fragretry.
  EXPECT_EQ(job.Record().Snapshot().errorText, "5번 시도하였으나 실패하였습니다.");
  EXPECT_EQ(job.ErrorCount(), 1);
  EXPECT_FALSE(job.AutoRemove());  // a failed file keeps the row
}

TEST(Tseeddown, AJobWithoutErrorsMayLeaveTheQueue) {
  test::TempDir dir;
  test::BlogParts parts;
  JobSettings s;
  // No clock is set here, so the job keeps its own clock. No retry happens, so no wait occurs.
  RecordingWindow window;
  Tseeddown job;
  job.SetSettings(&s.config);
  job.SetTarget(window.target());
  job.SetTargetFolder(dir.path());
  job.AddSeedFile({"ok.bin", 5, 1, 0, {parts.Put("ok", "hello")}});
  job.Start();
  job.Join();
  EXPECT_TRUE(job.AutoRemove());
  // Five bytes is the length of "hello".
  EXPECT_EQ(job.Record().Snapshot().bytesDone, 5);
}

TEST(Tseeddown, CancelEndsAStalledPartAtOnce) {
  test::TempDir dir;
  test::BlogParts parts;
  JobSettings s;
  Tseeddown job;
  job.SetSettings(&s.config);
  job.SetTargetFolder(dir.path());
  job.AddSeedFile({"stall.bin", 5, 1, 0, {parts.Stall()}});
  job.Start();
  // Waits up to 5 s (500 × 10 ms) until the part server holds the request, so the cancel hits a
  // transfer that is in flight.
  for (int i = 0; i < 500 && parts.StalledNow() == 0; ++i) usleep(10000);
  job.Cancel(false);
  job.Join();
  EXPECT_TRUE(job.Finished());
  // A cancelled file is not counted as an error.
  EXPECT_EQ(job.ErrorCount(), 0);
}

// Index posts on the test blog: a file-link list, or attachment markup of
// an older post.
class TseedwriteTest : public ::testing::Test {
protected:
  TseedwriteTest() {
    testblog::AddBlogPages(parts.blog);
    a1 = parts.Put("partone", "first");
    a2 = parts.Put("parttwo", "second");
    // Post 11 holds the two part URLs, each Base64-encoded and joined by "|" inside a filelink
    // tag.
    AddPost("11", "<filelink>" + Base64Encode(a1) + "|" + Base64Encode(a2) + "</filelink>");
    // Post 12 names the same parts only through attachment markup.
    AddPost("12", "<b>1</b>[##_1C|partone||_##]<b>2</b>[##_1C|parttwo||_##]");
  }
  void AddPost(const std::string& id, const std::string& description) {
    parts.blog.WithState([&](testblog::BlogState& st) {
      testblog::Post p;
      p.id = id;
      p.blogId = "1";
      p.title = "f.bin";
      p.description = description;
      p.publish = true;
      // Posts are keyed by the numeric value of their id.
      st.posts[std::stoll(id)] = p;
    });
  }
  std::unique_ptr<Tseedwrite> Job(bool preview, const std::string& post) {
    auto job = std::make_unique<Tseedwrite>(TtransAccount{parts.url("/login"), "1", parts.url("/"),
                                                          parts.blog.options().user, parts.blog.options().password});
    job->SetSettings(&s.config);
    job->SetClock(std::make_shared<InstantClock>());
    job->SetTarget(window.target());
    job->SetOutputPath(dir.file("out.mirvanel"));
    job->SetTitle("title");
    job->SetPreview(preview);
    Tfilerec record;
    record.filename = "f.bin";
    // 11 bytes is "first" (5) plus "second" (6), and rcount 2 matches those two parts.
    record.size = 11;
    record.wdate = 45000;
    record.postid = post;
    record.rcount = 2;
    job->AddFile(record);
    return job;
  }
  test::TempDir dir;
  test::BlogParts parts;
  JobSettings s;
  RecordingWindow window;
  std::string a1, a2;
};

TEST_F(TseedwriteTest, AUserSeedIsSavedAndReported) {
  auto job = Job(false, "11");
  job->Start();
  job->Join();
  EXPECT_EQ(job->Result(), 1);
  EXPECT_EQ(window.messages(), std::vector<std::string>{"2030"});
  // The written seed is compared byte for byte with a version 2 seed holding the title, size, date
  // and both part URLs.
  EXPECT_EQ(test::ReadFile(dir.file("out.mirvanel")), test::MakeSeed(2, "title", "", {{"f.bin", 11, 45000, {a1, a2}}}));
}

TEST_F(TseedwriteTest, APreviewSendsNoCompletionMessage) {
  auto job = Job(true, "11");
  job->Start();
  job->Join();
  // A preview writes the same seed but sends no message at all.
  EXPECT_TRUE(window.messages().empty());
  EXPECT_EQ(test::ReadFile(dir.file("out.mirvanel")), test::MakeSeed(2, "title", "", {{"f.bin", 11, 45000, {a1, a2}}}));
}

TEST_F(TseedwriteTest, APreviewOfAnOlderPostIsCancelledWithANotice) {
  s.config.c_previewcancel = true;
  auto job = Job(true, "12");
  job->Start();
  job->Join();
  // With c_previewcancel set, post 12 makes the preview stop with only the 2033 notice, and
  // nothing is written to out.mirvanel.
  EXPECT_EQ(window.messages(), std::vector<std::string>{"2033 " + std::string(kSeedPreviewCancelText)}) << job->Record().Snapshot().errorText;
  EXPECT_EQ(test::ReadFile(dir.file("out.mirvanel")), "");
}

TEST_F(TseedwriteTest, ALookupErrorIsReportedWithoutAFile) {
  test::WriteFile(dir.file("out.mirvanel"), "kept");
  // Post 99 does not exist, so the lookup fails. 2030 is still sent, and the file written
  // beforehand stays untouched.
  auto job = Job(false, "99");
  job->Start();
  job->Join();
  EXPECT_EQ(window.messages(), std::vector<std::string>{"2030"});
  EXPECT_TRUE(job->Record().Snapshot().error);
  EXPECT_FALSE(job->Record().Snapshot().errorText.empty());
  EXPECT_EQ(job->ErrorCount(), 1);
  EXPECT_EQ(test::ReadFile(dir.file("out.mirvanel")), "kept");
}

}  // namespace
}  // namespace mirvanel
