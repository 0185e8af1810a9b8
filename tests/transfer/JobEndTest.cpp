// The end notification of the jobs: once, on the job's own thread, after the
// work ended, whether the job finished, failed or was cancelled.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "TestJob.h"
#include "engine/TJobList.h"

namespace mirvanel {
namespace {

using test::TestJob;
using namespace std::chrono_literals;

// What a window's queue would receive: the calls, their threads, and what the
// job showed at that moment.
struct EndLog {
  std::mutex mutex;
  std::condition_variable cv;
  struct Call {
    Ttransbase* job;
    std::thread::id thread;
    bool finished;
  };
  std::vector<Call> calls;

  void Record(Ttransbase* job) {
    std::lock_guard lock(mutex);
    calls.push_back({job, std::this_thread::get_id(), job->Finished()});
    cv.notify_all();
  }
  bool WaitFor(std::size_t n) {
    std::unique_lock lock(mutex);
    return cv.wait_for(lock, 5s, [&] { return calls.size() >= n; });
  }
};

TEST(JobEnd, FiresOnceOnTheJobThreadForEveryWayAJobEnds) {
  enum class Way { Succeeds, Fails, Throws, CancelledWhileWaiting, CancelledBeforeStart };
  for (Way way : {Way::Succeeds, Way::Fails, Way::Throws, Way::CancelledWhileWaiting, Way::CancelledBeforeStart}) {
    SCOPED_TRACE(static_cast<int>(way));
    EndLog log;
    std::thread::id worker;
    std::mutex started;
    std::condition_variable startedCv;
    bool waiting = false;
    TJobList list;
    auto* job = list.Add(std::make_unique<TestJob>([&](TestJob& j) {
      worker = std::this_thread::get_id();
      switch (way) {
        case Way::Fails: j.AddError(); break;
        case Way::Throws: throw std::runtime_error("boom");
        case Way::CancelledWhileWaiting: {
          {
            std::lock_guard lock(started);
            waiting = true;
          }
          startedCv.notify_all();
          j.Wait(600);
          break;
        }
        default: break;
      }
    }));
    job->SetOnFinished([&](Ttransbase* j) { log.Record(j); });
    if (way == Way::CancelledBeforeStart) job->Cancel(false);
    job->Start();
    if (way == Way::CancelledWhileWaiting) {
      std::unique_lock lock(started);
      startedCv.wait(lock, [&] { return waiting; });
      lock.unlock();
      job->Cancel(false);
    }
    ASSERT_TRUE(log.WaitFor(1));
    // The window frees the job as soon as it hears of the end.
    list.Remove(job);
    std::this_thread::sleep_for(20ms);
    std::lock_guard lock(log.mutex);
    ASSERT_EQ(log.calls.size(), 1u);
    EXPECT_EQ(log.calls[0].job, job);
    EXPECT_TRUE(log.calls[0].finished);
    if (way != Way::CancelledBeforeStart) {
      EXPECT_EQ(log.calls[0].thread, worker);
    }
  }
}

TEST(JobEnd, AJobNeverStartedNeverNotifies) {
  int calls = 0;
  {
    TestJob job([](TestJob&) {});
    job.SetOnFinished([&](Ttransbase*) { ++calls; });
  }
  EXPECT_EQ(calls, 0);
}

TEST(JobEnd, ThrowingNotificationDoesNotTakeTheProgramDown) {
  TestJob job([](TestJob&) {});
  job.SetOnFinished([](Ttransbase*) { throw std::runtime_error("window gone"); });
  job.Start();
  job.Join();
  EXPECT_TRUE(job.Finished());
}

}  // namespace
}  // namespace mirvanel
