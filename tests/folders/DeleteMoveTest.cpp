// Deleting and moving stored files file by file, with a receiver that changes
// the catalogue the way the main window does on each message.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "FolderBlog.h"
#include "engine/Tdeletepost.h"
#include "engine/Tmovepost.h"

namespace mirvanel {
namespace {

using test::FolderBlog;

struct Notice {
  unsigned message;
  std::string name;
  bool error;
  std::string errorText;
};

// The main window's part: on each file's message it reads the job's current
// file and record (the job waits meanwhile) and changes the row on success.
class Receiver {
public:
  explicit Receiver(Ttistory& account) : account_(account) {}
  std::function<void(Tpostjob&)> onNotice;

  LResult Handle(unsigned message, WParam w, LParam) {
    if (message != kMsgDeleteDone && message != kMsgMoveDone) return 0;
    auto* job = reinterpret_cast<Tpostjob*>(w);
    const Tfilerec file = job->CurrentFile();
    const TtransrecData progress = job->Record().Snapshot();
    {
      std::lock_guard lock(mutex_);
      notices_.push_back(Notice{message, file.filename, progress.error, progress.errorText});
    }
    if (!progress.error) {
      if (message == kMsgDeleteDone)
        account_.DeleteFileRow(file.ID);
      else
        account_.SetFileCategory(file.ID, static_cast<Tmovepost*>(job)->TargetCategory().id);
    }
    if (onNotice) onNotice(*job);
    return 0;
  }
  std::vector<Notice> Notices() {
    std::lock_guard lock(mutex_);
    return notices_;
  }

private:
  Ttistory& account_;
  std::mutex mutex_;
  std::vector<Notice> notices_;
};

struct ThreeFiles {
  ThreeFiles() {
    files = {f.AddStoredFile("a.zip", 1, "문서", "1"), f.AddStoredFile("b.zip", 2, "문서", "1"),
             f.AddStoredFile("c.zip", 3, "문서", "1")};
    target = std::make_shared<ThreadMessageTarget>(
        [this](unsigned m, WParam w, LParam l) { return receiver.Handle(m, w, l); });
  }
  ~ThreeFiles() { target->stop(); }

  std::unique_ptr<Tpostjob> Job(bool move) {
    std::unique_ptr<Tpostjob> job;
    if (move)
      job = std::make_unique<Tmovepost>(f.JobAccount(), files, Tcategory{"Music", "2"});
    else
      job = std::make_unique<Tdeletepost>(f.JobAccount(), files);
    job->SetTarget(target);
    job->SetClock(f.clock);
    return job;
  }
  bool OnBlog(const Tfilerec& file, const std::string& category = {}) {
    bool found = false;
    f.blog.WithState([&](testblog::BlogState& s) {
      const testblog::Post* p = s.FindPost(file.postid);
      found = p && (category.empty() || (!p->categories.empty() && p->categories.front() == category));
    });
    return found;
  }

  FolderBlog f;
  std::vector<Tfilerec> files;
  Receiver receiver{*f.account};
  std::shared_ptr<ThreadMessageTarget> target;
};

// The second file's post is gone from the blog: the blog answers a fault, or,
// as some blogs do, the boolean false. Either way only that file stays.
TEST(DeleteAndMove, AFileTheBlogRefusesStaysAndTheOthersGo) {
  const struct {
    const char* what;
    bool move;
    bool falseAnswer;
  } cases[] = {{"delete, fault", false, false},
               {"delete, false", false, true},
               {"move, fault", true, false},
               {"move, false", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ThreeFiles t;
    const std::string missing = t.files[1].postid;
    t.f.blog.WithState([&](testblog::BlogState& s) { s.posts.erase(std::stoll(missing)); });
    t.f.blog.SetFalseInsteadOfFault(c.falseAnswer);

    auto job = t.Job(c.move);
    job->Start();
    job->Join();

    const unsigned message = c.move ? kMsgMoveDone : kMsgDeleteDone;
    const std::string refused = c.falseAnswer ? Tpostjob::kRefusedText : "(404) 글이 존재하지 않습니다 (" + missing + ")";
    const auto notices = t.receiver.Notices();
    ASSERT_EQ(notices.size(), 3u);
    EXPECT_EQ(notices[0].message, message);
    EXPECT_EQ(notices[0].name, "a.zip");
    EXPECT_FALSE(notices[0].error);
    EXPECT_EQ(notices[1].name, "b.zip");
    EXPECT_TRUE(notices[1].error);
    EXPECT_EQ(notices[1].errorText, refused);
    EXPECT_EQ(notices[2].name, "c.zip");
    EXPECT_FALSE(notices[2].error);
    EXPECT_EQ(job->ErrorCount(), 1);
    EXPECT_EQ(job->Record().Snapshot().total, 3);

    const auto rows = t.f.Rows();
    if (c.move) {
      ASSERT_EQ(rows.size(), 3u);
      EXPECT_EQ(rows[0].categoryid, "2");
      EXPECT_EQ(rows[1].categoryid, "1");
      EXPECT_EQ(rows[2].categoryid, "2");
      EXPECT_TRUE(t.OnBlog(t.files[0], "Music"));
      EXPECT_TRUE(t.OnBlog(t.files[2], "Music"));
    } else {
      ASSERT_EQ(rows.size(), 1u);
      EXPECT_EQ(rows[0].filename, "b.zip");
      EXPECT_FALSE(t.OnBlog(t.files[0]));
      EXPECT_FALSE(t.OnBlog(t.files[2]));
    }
  }
}

// A cancel while the first file is reported: the second request is never sent.
TEST(DeleteAndMove, CancelStopsBeforeTheNextFile) {
  for (bool move : {false, true}) {
    SCOPED_TRACE(move ? "move" : "delete");
    ThreeFiles t;
    t.receiver.onNotice = [](Tpostjob& job) { job.Cancel(true); };
    auto job = t.Job(move);
    job->Start();
    job->Join();

    ASSERT_EQ(t.receiver.Notices().size(), 1u);
    int requests = 0;
    for (const auto& r : t.f.blog.Log())
      requests += r.rpcMethod == (move ? "mt.setPostCategories" : "blogger.deletePost");
    EXPECT_EQ(requests, 1);
    EXPECT_TRUE(t.OnBlog(t.files[1], "문서"));
    EXPECT_TRUE(t.OnBlog(t.files[2], "문서"));
    EXPECT_EQ(t.f.Rows().size(), move ? 3u : 2u);
  }
}

// The progress dialog cancels softly; a request that stalls must not keep
// it for the whole read time-out.
TEST(DeleteAndMove, ASoftCancelEndsAStalledRequestWithinItsGrace) {
  ThreeFiles t;
  t.f.blog.StallNext(1);
  auto job = t.Job(false);
  job->Start();
  auto stalled = [&] {
    for (const auto& r : t.f.blog.Log())
      if (r.status == 0) return true;  // held unanswered
    return false;
  };
  for (int i = 0; i < 500 && !stalled(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(stalled());
  auto start = std::chrono::steady_clock::now();
  job->Cancel(true);
  job->Join();
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, std::chrono::milliseconds(Ttransbase::kSoftCancelGraceMs - 100));
  EXPECT_LT(took, std::chrono::milliseconds(Ttransbase::kSoftCancelGraceMs + 2000));
  EXPECT_EQ(t.f.Rows().size(), 3u);
}

// A job that ends by itself does not wait out the grace of a soft cancel.
TEST(DeleteAndMove, ASoftCancelOfAQuickRequestEndsWithIt) {
  ThreeFiles t;
  t.receiver.onNotice = [](Tpostjob& job) { job.Cancel(true); };
  auto job = t.Job(false);
  auto start = std::chrono::steady_clock::now();
  job->Start();
  job->Join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(Ttransbase::kSoftCancelGraceMs));
  EXPECT_EQ(t.receiver.Notices().size(), 1u);
}

// No answer at all (the blog is down) is a failure with the no-reply text.
TEST(DeleteAndMove, NoAnswerIsAFailure) {
  ThreeFiles t;
  t.f.blog.FailNext(6, 500);
  auto job = t.Job(false);
  job->Start();
  job->Join();
  const auto notices = t.receiver.Notices();
  ASSERT_EQ(notices.size(), 3u);
  for (const auto& n : notices) EXPECT_EQ(n.errorText, kNoReplyText);
  EXPECT_EQ(job->ErrorCount(), 3);
  EXPECT_EQ(t.f.Rows().size(), 3u);
}

}  // namespace
}  // namespace mirvanel
