/*
 * Tests the job frame without a network, using a fake clock that records sleeps. They cover waits
 * and cancelling, abort hooks, status messages to a target, and how a thrown exception becomes a
 * user-facing error record. Plug-ins are built as stubs: the one without the transfer interface
 * must be passed over. The hooked ones record every block they see. Throttling and speed use known
 * clock advances, so each sleep and speed value can be checked exactly.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "FakeClock.h"
#include "TestJob.h"
#include "TransferPluginStub.h"
#include "engine/ESqliteError.h"
#include "engine/TPluginInfo.h"
#include "engine/TPluginList.h"
#include "engine/TransferTexts.h"

namespace mirvanel {
namespace {

using test::FakeClock;
using test::TestJob;
using namespace std::chrono_literals;


// Starts the job and blocks until its body has returned.
void RunToEnd(TestJob& job) {
  job.Start();
  job.Join();
}

// Wait takes seconds and asks the clock for milliseconds, so 3 and 7 become 3000 and 7000. Both
// calls return true when nothing cancels them.
TEST(Ttransbase, WaitUsesTheInjectedClock) {
  auto clock = std::make_shared<FakeClock>();
  bool waited = false;
  TestJob job([&](TestJob& j) { waited = j.Wait(3) && j.Wait(7); });
  job.SetClock(clock);
  RunToEnd(job);
  EXPECT_TRUE(waited);
  EXPECT_EQ(clock->Sleeps(), (std::vector<std::int64_t>{3000, 7000}));
}

// Cancel of either kind wakes a wait at once; a terminated job does not wait.
TEST(Ttransbase, CancelEndsAWaitAtOnce) {
  // Each wait asks for 600 s, so ending within 10 s shows the cancel woke the first wait. The
  // second returns false at once because the job is already terminated.
  for (bool soft : {true, false}) {
    std::atomic<bool> waiting{false};
    bool result = true, again = true;
    TestJob job([&](TestJob& j) {
      waiting = true;
      result = j.Wait(600);
      again = j.Wait(600);
    });
    const auto start = std::chrono::steady_clock::now();
    job.Start();
    while (!waiting) std::this_thread::sleep_for(1ms);
    job.Cancel(soft);
    job.Join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    EXPECT_FALSE(result);
    EXPECT_FALSE(again);
    EXPECT_TRUE(job.GetTerminated());
  }
}

// Cancel is called before Start, so the hook count shows the abort hooks run inside Cancel itself,
// once for a hard cancel and not at all for a soft one.
TEST(Ttransbase, HardCancelRunsTheAbortHooksSoftDoesNot) {
  for (bool soft : {true, false}) {
    std::atomic<int> aborted{0};
    TestJob job([](TestJob&) {});
    job.AddAbortHook([&] { ++aborted; });
    job.Cancel(soft);
    EXPECT_EQ(aborted.load(), soft ? 0 : 1);
  }
}

// Each status text is sent with the job's address as WParam and the text as LParam; an empty text
// is sent too.
TEST(Ttransbase, StatusTextReachesTheTargetDuringTheCall) {
  std::mutex m;
  std::vector<std::pair<WParam, std::string>> seen;
  auto target = std::make_shared<ThreadMessageTarget>([&](unsigned msg, WParam w, LParam l) -> LResult {
    std::lock_guard lock(m);
    if (msg == kMsgStatusText) seen.emplace_back(w, reinterpret_cast<const char*>(l));
    return 0;
  });
  TestJob job([](TestJob& j) {
    j.SetStatusText("카테고리 정리 중");
    j.SetStatusText("");
  });
  job.SetTarget(target);
  RunToEnd(job);
  target->stop();
  std::lock_guard lock(m);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].first, reinterpret_cast<WParam>(&job));
  EXPECT_EQ(seen[0].second, "카테고리 정리 중");
  EXPECT_EQ(seen[1].second, "");
}

// The error text is the user's: the program's own Korean wording, never an
// exception's English, with a database's own message in parentheses.
TEST(Ttransbase, AnExceptionInTheJobIsAnErrorInTheUsersWords) {
  // An unknown exception or a plain int gives the general failure text. bad_alloc gives the memory
  // text. A database error gives the catalogue text with its own message in parentheses. Each case
  // ends with one error, and the job is finished.
  struct Case {
    std::function<void()> thrower;
    std::string text;
  } cases[] = {
      {[] { throw std::runtime_error("disk full"); }, kJobFailedText},
      {[] { throw 42; }, kJobFailedText},
      {[] { throw std::bad_alloc(); }, kOutOfMemoryText},
      {[] { throw ESqliteError(5, "database is locked"); }, std::string(kCatalogueFailedText) + " (database is locked)"},
  };
  for (const Case& c : cases) {
    TestJob job([&c](TestJob&) { c.thrower(); });
    RunToEnd(job);
    EXPECT_TRUE(job.Finished());
    EXPECT_EQ(job.ErrorCount(), 1);
    const auto rec = job.Record().Snapshot();
    EXPECT_TRUE(rec.error);
    EXPECT_EQ(rec.errorText, c.text);
  }
}

// --- plug-in hooks ---

class HookPlugin final : public test::TransferPluginStub {
public:
  HookPlugin(std::string name, bool skip, std::vector<std::string>* calls, std::mutex* m)
      : TransferPluginStub(std::move(name)), skip_(skip), calls_(calls), m_(m) {}
  std::int32_t OnUploadData(std::uint8_t** buffer, std::int32_t count, std::uint8_t* skip) noexcept override {
    return Record("up", buffer, count, skip);
  }
  std::int32_t OnDownloadData(std::uint8_t** buffer, std::int32_t count, std::uint8_t* skip) noexcept override {
    return Record("down", buffer, count, skip);
  }

private:
  // Logs the plug-in name, the direction, the block's bytes and the skip flag as it stood on
  // entry. A skipping plug-in then sets the flag.
  std::int32_t Record(const char* kind, std::uint8_t** buffer, std::int32_t count, std::uint8_t* skip) noexcept {
    std::lock_guard lock(*m_);
    calls_->push_back(Name() + ":" + kind + ":" + std::string(reinterpret_cast<char*>(*buffer), count) + ":" +
                      std::to_string(*skip));
    if (skip_) *skip = 1;
    *buffer = nullptr;  // a careless plug-in; the job keeps its own buffer
    return 0;
  }
  bool skip_;
  std::vector<std::string>* calls_;
  std::mutex* m_;
};

// A plug-in without the transfer hook.
class PlainPlugin final : public test::TransferPluginStub {
public:
  // Built without offersHook, so its query for the transfer interface fails; the job must pass it
  // over, and it never appears in the call list.
  PlainPlugin() : TransferPluginStub("", false) {}
  std::int32_t OnUploadData(std::uint8_t**, std::int32_t, std::uint8_t*) noexcept override { return 0; }
  std::int32_t OnDownloadData(std::uint8_t**, std::int32_t, std::uint8_t*) noexcept override { return 0; }
};

// Wraps each plug-in in a TPluginInfo with a null second argument, keeping the given order, which
// is the order the hooks are called in.
std::shared_ptr<const TPluginList> MakePlugins(std::vector<ComPtr<IBasePlugin>> plugins) {
  TPluginList::Items items;
  for (auto& p : plugins) items.push_back(std::make_shared<const TPluginInfo>(std::move(p), nullptr));
  return std::make_shared<const TPluginList>(std::move(items));
}

struct HookFixture {
  std::mutex m;
  std::vector<std::string> calls;
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::shared_ptr<TSimpleConfig> settings = std::make_shared<TSimpleConfig>();

  // List order is a, the plain plug-in, then b. Only b may set the skip flag, and only when
  // secondSkips is true.
  std::shared_ptr<const TPluginList> Plugins(bool secondSkips) {
    return MakePlugins({ComPtr<IBasePlugin>::Adopt(new HookPlugin("a", false, &calls, &m)),
                        ComPtr<IBasePlugin>::Adopt(new PlainPlugin),
                        ComPtr<IBasePlugin>::Adopt(new HookPlugin("b", secondSkips, &calls, &m))});
  }
};

// Every plug-in with the hook sees each block in list order with one shared
// skip flag; a skipped block is not throttled, an unskipped one is.
TEST(Ttransbase, PluginHooksSeeEveryBlockAndMaySkipTheThrottle) {
  // The call list is the same whether or not b skips: a never sets the flag, so each plug-in sees
  // 0 on entry. bytesDone comes from the third argument of the last call, 77.
  for (bool skip : {false, true}) {
    HookFixture f;
    f.settings->c_throttleupload = 1;
    f.settings->c_throttledownload = 1;
    TestJob job([&](TestJob& j) {
      std::string block = "UP";
      j.UploadData(reinterpret_cast<std::uint8_t*>(block.data()), 2, 3);
      std::string got = "DN";
      j.DownloadData(reinterpret_cast<std::uint8_t*>(got.data()), 2, 77);
    });
    job.SetClock(f.clock);
    job.SetSettings(f.settings.get());
    job.SetPlugins(f.Plugins(skip));
    RunToEnd(job);
    const std::vector<std::string> expected = {"a:up:UP:0", std::string("b:up:UP:0"), "a:down:DN:0",
                                               "b:down:DN:0"};
    EXPECT_EQ(f.calls, expected);
    EXPECT_EQ(job.Record().Snapshot().bytesDone, 77);
  }
}

// Throttling uses the block's byte count, not the third argument. 1048576 bytes at 1 MiB/s need
// 1000 ms; 200 ms have passed, so the job sleeps 800. When b sets the skip flag, it sleeps not at
// all.
TEST(Ttransbase, ThrottleSleepsTheDifferenceUnlessSkipped) {
  for (bool skip : {false, true}) {
    HookFixture f;
    f.settings->c_throttleupload = 1;
    TestJob job([&](TestJob& j) {
      std::vector<std::uint8_t> block(1048576, 'x');
      f.clock->Advance(200);  // a MiB in 200 ms at a limit of 1 MiB/s
      j.UploadData(block.data(), static_cast<std::int32_t>(block.size()), 786432);
    });
    job.SetClock(f.clock);
    job.SetSettings(f.settings.get());
    job.SetPlugins(f.Plugins(skip));
    RunToEnd(job);
    if (skip)
      EXPECT_TRUE(f.clock->Sleeps().empty());
    else
      EXPECT_EQ(f.clock->Sleeps(), (std::vector<std::int64_t>{800}));
  }
}

// Limits of 2048 MiB/s and more overflow 32 bits once multiplied by a MiB.
TEST(Ttransbase, ThrottleArithmeticHoldsForLargeLimits) {
  // The limit is in MiB/s. Small blocks at any limit take less than the 20 ms already gone, so
  // there is no sleep. For the fourth case, 2e9 / (4096 × 1048576) s is about 466 ms, and minus
  // the 20 ms that leaves 446.
  struct Case {
    std::int32_t limit;
    std::int32_t bytes;
    std::int64_t elapsed;
    std::int64_t sleep;  // -1: none
  } cases[] = {
      {2048, 8000, 20, -1},
      {4096, 8000, 20, -1},
      {2147483647, 8000, 20, -1},
      {4096, 2000000000, 20, 446},  // 2e9 bytes at 4 GiB/s take 466 ms
      {3, 1, 20, -1},
  };
  for (const auto& c : cases) {
    auto clock = std::make_shared<FakeClock>();
    auto settings = std::make_shared<TSimpleConfig>();
    settings->c_throttledownload = c.limit;
    TestJob job([&](TestJob& j) {
      std::uint8_t byte = 0;
      clock->Advance(c.elapsed);
      j.DownloadData(&byte, static_cast<std::int32_t>(c.bytes), 0);
    });
    job.SetClock(clock);
    job.SetSettings(settings.get());
    RunToEnd(job);
    const auto sleeps = clock->Sleeps();
    if (c.sleep < 0)
      EXPECT_TRUE(sleeps.empty()) << c.limit;
    else {
      ASSERT_EQ(sleeps.size(), 1u) << c.limit;
      EXPECT_EQ(sleeps[0], c.sleep) << c.limit;
    }
  }
}

// Speed is KiB per second. The first call comes 500 ms in and gives no new point, so speed stays
// 0. At 2000 ms, 2048 KiB over 2 s gives 1024. After bytes and speed are reset, 512 KiB over 2 s
// gives 256.
TEST(Ttransbase, SpeedIsKibPerSecondOverTheLastSecond) {
  auto clock = std::make_shared<FakeClock>();
  auto settings = std::make_shared<TSimpleConfig>();
  settings->c_throttledownload = 1000;
  std::vector<double> speeds;
  TestJob job([&](TestJob& j) {
    std::uint8_t b = 0;
    j.ResetSpeed();
    clock->Advance(500);
    j.DownloadData(&b, 1, 512 * 1024);  // under a second: no new point
    speeds.push_back(j.Record().Snapshot().speed);
    clock->Advance(1500);
    j.DownloadData(&b, 1, 2048 * 1024);  // 2 MiB in 2 s
    speeds.push_back(j.Record().Snapshot().speed);
    // a new file starts from 0 bytes
    j.Record().SetBytesDone(0);
    j.ResetSpeed();
    clock->Advance(2000);
    j.DownloadData(&b, 1, 512 * 1024);
    speeds.push_back(j.Record().Snapshot().speed);
  });
  job.SetClock(clock);
  job.SetSettings(settings.get());
  RunToEnd(job);
  ASSERT_EQ(speeds.size(), 3u);
  EXPECT_EQ(speeds[0], 0);
  EXPECT_NEAR(speeds[1], 1024, 1);
  EXPECT_NEAR(speeds[2], 256, 1);
}

}  // namespace
}  // namespace mirvanel
