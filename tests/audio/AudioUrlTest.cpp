// Streams from a web address, served by a loopback server of the test's own.
#include <gtest/gtest.h>

#include "platform/audio/AudioEngine.h"
#include "platform/audio/ExplicitOutputFactory.h"
#include "tests/audio/LoopbackHttpServer.h"
#include "tests/audio/TestSounds.h"
#include "tests/support/TestSupport.h"

using namespace mirvanel;
using namespace mirvanel::test;

namespace {

// Casts an AudioError for comparison with the int from ErrorGetCode.
int Code(AudioError e) { return static_cast<int>(e); }

class UrlTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(engine_.Init(1, 44100)); }

  ExplicitOutputFactory null_;
  // The 5000 ms argument is passed to the engine as is.
  AudioEngine engine_{&null_, std::chrono::milliseconds(5000)};
};

// Bodies arrive in 64 KB pieces, and a WAV opens once its first 64 KB are in:
// holding back after two pieces lets it open and then stall.
constexpr size_t kHeldBack = 2 * 65536 + 1000;

}  // namespace

TEST_F(UrlTest, PlaysWhileItDownloadsAndCountsTheBytes) {
  std::string body = WavBytes(Sine(44100, 2, 1.0, 440, 0.5));
  for (bool sendLength : {true, false}) {
    // 132072 bytes are sent at once and the rest (one second of stereo PCM is 176400 bytes) waits
    // for release(). The test is run once with a Content-Length header and once without.
    LoopbackHttpServer server(body, kHeldBack, 200, sendLength);
    AudioHandle h = engine_.StreamCreateUrl(server.url().c_str(), 0x400000);
    ASSERT_NE(h, 0u) << sendLength << " error " << engine_.ErrorGetCode();
    // Without Content-Length the end is unknown (-1) while the body is still arriving.
    EXPECT_EQ(engine_.StreamGetFilePosition(h, kAudioFilePosEnd), sendLength ? static_cast<int64_t>(body.size()) : -1);
    int64_t arrived = engine_.StreamGetFilePosition(h, kAudioFilePosDownload);
    // At least the first 64 KB piece has arrived, but not the whole body, since the server is
    // holding the rest back.
    EXPECT_GE(arrived, 65536) << sendLength;
    EXPECT_LT(arrived, static_cast<int64_t>(body.size())) << sendLength;

    ASSERT_TRUE(engine_.StreamPlay(h, false, 0));
    ASSERT_TRUE(WaitFor([&] { return engine_.ChannelIsActive(h) == kAudioStalled; })) << sendLength;
    server.release();
    ASSERT_TRUE(WaitFor([&] { return engine_.ChannelIsActive(h) == kAudioStopped; })) << sendLength;
    EXPECT_EQ(engine_.StreamGetFilePosition(h, kAudioFilePosDownload), static_cast<int64_t>(body.size()));
    // Once the download is complete the end equals the body size, even when no length header was
    // sent.
    EXPECT_EQ(engine_.StreamGetFilePosition(h, kAudioFilePosEnd), static_cast<int64_t>(body.size()));
    EXPECT_NEAR(engine_.ChannelBytes2Seconds(h, engine_.ChannelGetPosition(h)), 1.0, 0.01) << sendLength;
    EXPECT_TRUE(engine_.StreamFree(h));
  }
}

// The server never releases the rest, so StreamFree must return while the download is still
// waiting.
TEST_F(UrlTest, FreeWhileTheServerHoldsBackReturns) {
  std::string body = WavBytes(Sine(44100, 2, 2.0, 440, 0.5));
  LoopbackHttpServer server(body, kHeldBack);
  AudioHandle h = engine_.StreamCreateUrl(server.url().c_str(), 0);
  ASSERT_NE(h, 0u);
  ASSERT_TRUE(engine_.StreamPlay(h, false, 0));
  ASSERT_TRUE(WaitFor([&] { return engine_.ChannelIsActive(h) == kAudioStalled; }));
  // The download is aborted, not waited for.
  EXPECT_TRUE(engine_.StreamFree(h));
}

TEST_F(UrlTest, RefusedAndUnreachableAddresses) {
  std::string body = WavBytes(Sine(44100, 2, 0.2, 440, 0.5));
  LoopbackHttpServer missing(body, body.size(), 404);
  std::string closedPort;
  {
    // Destroying the server closes its listening socket, so a connection to its port is refused.
    LoopbackHttpServer gone(body, body.size());
    closedPort = gone.url();
  }
  struct Case {
    std::string url;
    AudioError error;
  } cases[] = {
      {missing.url(), AudioError::FileOpen},
      {closedPort, AudioError::Network},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(engine_.StreamCreateUrl(c.url.c_str(), 0), 0u) << c.url;
    EXPECT_EQ(engine_.ErrorGetCode(), Code(c.error)) << c.url;
  }
}
