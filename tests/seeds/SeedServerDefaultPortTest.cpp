// The one test on the real default port; it runs alone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <mutex>

#include "engine/TSimpleConfig.h"
#include "engine/TTCPHttpDaemon.h"
#include "tests/seeds/RawClient.h"

namespace mirvanel {
namespace {

TEST(SeedServerDefaultPort, Takes10024OnlyWhenNothingListensThere) {
  if (test::PortTaken(10024)) GTEST_SKIP() << "10024 is in use here";
  std::mutex mutex;
  std::vector<int> ports;
  ThreadMessageTarget window([&](unsigned message, WParam w, LParam) -> LResult {
    std::lock_guard lock(mutex);
    if (message == kMsgSeedServerPort) ports.push_back(static_cast<int>(w));
    return 0;
  });
  TSimpleConfig config;
  {
    TTCPHttpDaemon first(&window, 0, config);
    first.Start();
    for (int i = 0; i < 500 && TTCPHttpDaemon::ServerPort() == 0; ++i) usleep(10000);
    // A second server finds the first one there and stays out.
    TTCPHttpDaemon second(&window, 0, config);
    second.Start();
    for (int i = 0; i < 500 && !second.Finished(); ++i) usleep(10000);
    EXPECT_TRUE(second.Finished());
    EXPECT_EQ(test::RawRequest(10024, "HEAD /?seed=/nothing HTTP/1.0\r\nHost: 127.0.0.1:10024\r\n\r\n").statusLine, "HTTP/1.1 404");
  }
  window.stop();
  EXPECT_EQ(ports, (std::vector<int>{10024, 0}));
}

}  // namespace
}  // namespace mirvanel
