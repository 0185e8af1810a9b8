// The seed server's listening thread tells its owner once when it ends.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "engine/TSimpleConfig.h"
#include "engine/TTCPHttpDaemon.h"
#include "tests/seeds/RawClient.h"

namespace mirvanel {
namespace {

using namespace std::chrono_literals;

// No server wanted, or a serving one stopped.
TEST(SeedServerEnd, NotifiesOnceWhetherItServedOrNot) {
  // Runs twice. Port -1 asks for no server at all, while a free port serves and is then
  // terminated. The callback must fire exactly once in both cases.
  for (std::int32_t port : {-1, test::FreePort()}) {
    SCOPED_TRACE(port);
    TSimpleConfig config;
    ThreadMessageTarget window([](unsigned, WParam, LParam) -> LResult { return 0; });
    std::mutex mutex;
    std::condition_variable cv;
    int calls = 0;
    bool finishedSeen = false;
    {
      TTCPHttpDaemon server(&window, port, config, 0);
      server.SetOnFinished([&] {
        std::lock_guard lock(mutex);
        ++calls;
        // Finished must already be true when the callback runs.
        finishedSeen = server.Finished();
        cv.notify_all();
      });
      server.Start();
      if (port > 0) {
        std::this_thread::sleep_for(20ms);
        server.Terminate();
      }
      std::unique_lock lock(mutex);
      // Waits at most 5 s for the first call.
      EXPECT_TRUE(cv.wait_for(lock, 5s, [&] { return calls > 0; }));
    }
    // The window is stopped only after the server has been destroyed, so a second call made during
    // destruction would still be counted.
    window.stop();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(finishedSeen);
  }
}

}  // namespace
}  // namespace mirvanel
