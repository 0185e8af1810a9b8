#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "TestJob.h"
#include "engine/TJobList.h"
#include "engine/UnendedJobs.h"

namespace mirvanel {
namespace {

using test::TestJob;
using namespace std::chrono_literals;

bool WaitUntil(const std::function<bool()>& done) {
  for (int i = 0; i < 1000; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return done();
}

// A target nobody dispatches: a sender waits until the target is closed, as
// when a window goes away while a job talks to it.
class DeafTarget final : public MessageQueueTarget {
public:
  DeafTarget() : MessageQueueTarget([](unsigned, WParam, LParam) -> LResult { return 7; }) {}

private:
  void wake() override {}
};

TEST(TJobList, ReapsFinishedJobsThatAskForIt) {
  TJobList list;
  auto* keep = list.Add(std::make_unique<TestJob>([](TestJob&) {}));
  auto* drop = list.Add(std::make_unique<TestJob>([](TestJob& job) { job.SetAutoRemove(true); }));
  keep->Start();
  drop->Start();
  ASSERT_TRUE(WaitUntil([&] { return keep->Finished() && drop->Finished(); }));
  const auto freed = list.Reap();
  ASSERT_EQ(freed.size(), 1u);
  EXPECT_EQ(freed[0], drop);
  EXPECT_TRUE(list.Contains(keep));
  EXPECT_FALSE(list.Contains(drop));
  EXPECT_EQ(list.RunningCount(), 0u);
  list.Remove(keep);
  EXPECT_TRUE(list.Jobs().empty());
}

// Removing a job that is blocked sending to the very thread that removes it
// must not join it there: it is cancelled and freed once it has finished.
TEST(TJobList, RemovingARunningJobNeverWaitsForIt) {
  auto target = std::make_shared<DeafTarget>();
  TJobList list;
  std::atomic<bool> sending{false};
  auto* job = list.Add(std::make_unique<TestJob>([&](TestJob& j) {
    sending = true;
    j.SetStatusText("stuck");  // blocks until the target closes
  }));
  job->SetTarget(target);
  job->Start();
  ASSERT_TRUE(WaitUntil([&] { return sending.load(); }));

  auto removed = std::async(std::launch::async, [&] { list.Remove(job); });
  ASSERT_EQ(removed.wait_for(5s), std::future_status::ready);
  EXPECT_FALSE(list.Contains(job));
  EXPECT_TRUE(job->GetTerminated());
  EXPECT_TRUE(list.Reap().empty());  // still sending

  target->close();
  ASSERT_TRUE(WaitUntil([&] { return !list.Reap().empty(); }));
  EXPECT_EQ(list.RunningCount(), 0u);
}

TEST(TJobList, ShutdownCancelsAndJoinsEveryJob) {
  auto target = std::make_shared<DeafTarget>();
  std::atomic<int> ended{0};
  {
    TJobList list;
    for (int i = 0; i < 3; ++i) {
      auto* job = list.Add(std::make_unique<TestJob>([&](TestJob& j) {
        j.Wait(600);  // woken by the cancel
        ++ended;
      }));
      job->Start();
    }
    auto* talker = list.Add(std::make_unique<TestJob>([&](TestJob& j) {
      j.SetStatusText("hello");
      ++ended;
    }));
    talker->SetTarget(target);
    talker->Start();
    list.Add(std::make_unique<TestJob>([&](TestJob&) { ++ended; }));  // never started
    EXPECT_EQ(list.RunningCount(), 5u);

    const auto start = std::chrono::steady_clock::now();
    target->close();  // the windows go first
    list.Shutdown();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_TRUE(list.Jobs().empty());
  }
  EXPECT_EQ(ended.load(), 4);
}


// An owner that can wait no longer takes out only the job still running: it
// stays alive, however long its thread ignores the cancel, and is freed once
// that thread has ended. The others stay with the list.
TEST(TJobList, AJobHeldPastItsCancelIsKeptUntilItEnds) {
  std::mutex mutex;
  std::condition_variable cv;
  bool held = false, release = false;
  auto alive = std::make_shared<int>(0);  // shared by the held job's work only
  const std::weak_ptr<int> heldJobAlive = alive;
  TJobList list;
  auto* ended = list.Add(std::make_unique<TestJob>([](TestJob&) {}));
  auto* stuck = list.Add(std::make_unique<TestJob>([&, alive = std::move(alive)](TestJob&) {
    // A wait no cancel reaches, as a hung file system's.
    std::unique_lock lock(mutex);
    held = true;
    cv.notify_all();
    cv.wait(lock, [&] { return release; });
  }));
  auto* waiting = list.Add(std::make_unique<TestJob>([](TestJob&) {}));  // never started
  ended->Start();
  stuck->Start();
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(cv.wait_for(lock, 10s, [&] { return held; }));
  }
  ASSERT_TRUE(WaitUntil([&] { return ended->Finished(); }));
  list.CancelAll(false);

  auto unended = list.TakeUnended();
  ASSERT_EQ(unended.size(), 1u);
  EXPECT_EQ(unended[0].get(), stuck);
  EXPECT_EQ(list.Jobs(), (std::vector<Ttransbase*>{ended, waiting}));
  EXPECT_TRUE(list.TakeUnended().empty());

  UnendedJobs::Keep(std::move(unended[0]));
  EXPECT_EQ(UnendedJobs::Reap(), 1u);
  EXPECT_FALSE(heldJobAlive.expired());
  list.Shutdown();  // the others, at once

  {
    std::lock_guard lock(mutex);
    release = true;
  }
  cv.notify_all();
  ASSERT_TRUE(WaitUntil([] { return UnendedJobs::Reap() == 0; }));
  EXPECT_TRUE(heldJobAlive.expired());
}

}  // namespace
}  // namespace mirvanel
