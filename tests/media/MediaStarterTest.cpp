/*
 * Tests ChannelStarter against two seeded downloads of the same one-second tone: one whose first
 * part never arrives, and one that is whole. The stalled attempt is begun first and the whole one
 * second. The test then checks that the second attempt supersedes the first, that Take hands its
 * channel out once, and that the channel plays about one second into the recording outputs. Last,
 * a starter destroyed with an attempt still pending must finish without waiting for it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/audio/AudioEngine.h"
#include "plugin/media/core/ChannelStarter.h"
#include "tests/audio/TestSounds.h"
#include "tests/media/RecordingOutput.h"
#include "tests/media/SeedItem.h"

using namespace mirvanel;
using namespace mirvanel::fennimo;
using namespace std::chrono_literals;

namespace {

// Writes a 440 Hz stereo sine at 44100 Hz as WAV and encodes it to MP3. The result is empty when
// encoding fails, which the caller turns into an assertion failure.
std::string Mp3(const test::TempDir& tmp, double seconds) {
  test::WriteFile(tmp.file("tone.wav"), test::WavBytes(test::Sine(44100, 2, seconds, 440, 0.5)));
  if (!test::EncodeMp3(tmp.file("tone.wav"), tmp.file("tone.mp3"))) return {};
  return test::ReadFile(tmp.file("tone.mp3"));
}

}  // namespace

// Channel attempts on their own threads: a later one supersedes an earlier
// one that is still waiting, and what the earlier one made is never handed out.
TEST(MediaStarter, TheLatestAttemptWinsAndNothingLeaks) {
  test::TempDir tmp;
  std::string mp3 = Mp3(tmp, 1.0);
  ASSERT_FALSE(mp3.empty()) << "lame is needed";
  test::SeedItem good("tone.mp3", mp3, 3);
  // Part index 0 of the three gets the blog's stall address, so the first part never arrives and
  // the download cannot finish.
  test::SeedItem stalled("tone.mp3", mp3, 3, 0);  // nothing ever arrives

  // Unpaced, so samples are recorded as fast as the engine writes them and playback ends well
  // before one real second.
  test::RecordingOutputs outputs(false);
  AudioEngine engine(&outputs);
  ASSERT_TRUE(engine.Init(1, 44100));
  std::atomic<int> readyFirst{0}, readySecond{0};
  {
    ChannelStarter starter(&engine);
    std::uint64_t first = starter.Begin({stalled.address(), stalled.size(), false, tmp.file("a")},
                                        [&](std::uint64_t) { ++readyFirst; });
    // Gives the first attempt time to reach the stalled part, so it is still waiting when the
    // second one begins.
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(starter.Pending());
    std::uint64_t second = starter.Begin({good.address(), good.size(), false, tmp.file("b")},
                                         [&](std::uint64_t) { ++readySecond; });
    ASSERT_TRUE(test::WaitFor([&] { return readySecond.load() == 1; }));
    // The superseded attempt yields nothing, even though it was begun first.
    EXPECT_FALSE(starter.Take(first));
    std::optional<StartedChannel> made = starter.Take(second);
    ASSERT_TRUE(made);
    ASSERT_NE(made->channel, 0u);
    EXPECT_FALSE(starter.Take(second));  // handed out once

    ASSERT_TRUE(engine.StreamPlay(made->channel, false, 0));
    ASSERT_TRUE(test::WaitFor([&] { return engine.ChannelIsActive(made->channel) == kAudioStopped; }));
    // The frame count divided by the rate gives the played length, which must be within 0.1 s of
    // the encoded second.
    EXPECT_NEAR(static_cast<double>(outputs.Frames()) / 44100.0, 1.0, 0.1);
    FreeStartedChannel(&engine, *made);
    EXPECT_EQ(engine.ChannelIsActive(made->channel), kAudioStopped);

    // An attempt left pending when the starter goes is ended, not waited out.
    starter.Begin({stalled.address(), stalled.size(), false, tmp.file("c")}, nullptr);
    std::this_thread::sleep_for(100ms);
  }
  // Checked after the starter is gone: the superseded attempt's callback never ran at any point.
  EXPECT_EQ(readyFirst.load(), 0);
  EXPECT_TRUE(engine.Free());
}
