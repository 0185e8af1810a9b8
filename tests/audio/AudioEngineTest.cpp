// Library object: init and its failure, handles, states, bytes and seconds.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <thread>

#include "platform/audio/AudioEngine.h"
#include "platform/audio/ExplicitOutputFactory.h"
#include "tests/audio/TestSounds.h"
#include "tests/support/TestSupport.h"

using namespace mirvanel;
using namespace mirvanel::test;
using namespace std::chrono_literals;

namespace {

int Code(AudioError e) { return static_cast<int>(e); }

// An output factory with no device, which opens nothing; Init must fail with it as it would on a
// machine without sound.
class NoDevice final : public AudioOutputFactory {
public:
  bool available() noexcept override { return false; }
  std::unique_ptr<AudioOutput> open(uint32_t, int) noexcept override { return nullptr; }
};

class EngineTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(engine_.Init(1, 44100)); }

  // The name lets a test keep two files side by side, so a second stream does not overwrite the
  // first one's file.
  AudioHandle stream(const Pcm& pcm, const char* name = "tone.wav") {
    WriteFile(tmp_.file(name), WavBytes(pcm));
    return engine_.StreamCreateFile(tmp_.file(name).c_str(), 0);
  }

  TempDir tmp_;
  ExplicitOutputFactory null_;
  AudioEngine engine_{&null_};
};

}  // namespace

// The factory given to SetOutputFactory wins over the one given to the constructor. Device -1 is
// accepted, device 0 is refused, and having no factory at all fails with Device.
TEST(AudioInit, FailsWithoutDeviceAndTakesAnInjectedOutput) {
  NoDevice none;
  ExplicitOutputFactory null;
  struct Case {
    const char* name;
    AudioOutputFactory* byDefault;
    AudioOutputFactory* injected;
    int device;
    bool ok;
    AudioError error;
  } cases[] = {
      {"no output at all", nullptr, nullptr, 1, false, AudioError::Device},
      {"output without a device", &none, nullptr, 1, false, AudioError::Device},
      {"injected output wins", &none, &null, 1, true, AudioError::Ok},
      {"default device -1", &null, nullptr, -1, true, AudioError::Ok},
      {"device 0 (no sound) is not offered", &null, nullptr, 0, false, AudioError::Device},
  };
  for (const Case& c : cases) {
    AudioEngine engine(c.byDefault);
    // Setting nullptr here keeps the constructor's factory in use: the "default device -1" case
    // passes with only that one.
    engine.SetOutputFactory(c.injected);
    EXPECT_EQ(engine.Init(c.device, 44100), c.ok) << c.name;
    EXPECT_EQ(engine.ErrorGetCode(), Code(c.error)) << c.name;
  }
}

TEST(AudioInit, StreamsNeedInitAndFreeEndsThem) {
  TempDir tmp;
  WriteFile(tmp.file("a.wav"), WavBytes(Sine(44100, 2, 0.2, 440, 0.5)));
  ExplicitOutputFactory null;
  AudioEngine engine(&null);
  // Without Init, no stream can be made: the call returns 0 and sets Init.
  EXPECT_EQ(engine.StreamCreateFile(tmp.file("a.wav").c_str(), 0), 0u);
  EXPECT_EQ(engine.ErrorGetCode(), Code(AudioError::Init));

  // Two users (the player and the host's sounds): each Init is matched by a
  // Free, and the first Free leaves the other's sound playing.
  ASSERT_TRUE(engine.Init(1, 44100));
  // Init is counted, so a second call succeeds as well and needs a Free of its own.
  ASSERT_TRUE(engine.Init(1, 44100));
  AudioHandle h = engine.StreamCreateFile(tmp.file("a.wav").c_str(), 0);
  ASSERT_NE(h, 0u);
  ASSERT_TRUE(engine.StreamPlay(h, false, 0));

  EXPECT_TRUE(engine.Free());
  EXPECT_EQ(engine.ChannelIsActive(h), kAudioPlaying);
  // The last matching Free ends all streams, so their handles stop being valid and the query
  // reports Handle.
  EXPECT_TRUE(engine.Free());
  EXPECT_EQ(engine.ChannelIsActive(h), kAudioStopped);
  EXPECT_EQ(engine.ErrorGetCode(), Code(AudioError::Handle));
  // A Free with no Init left to match changes nothing.
  EXPECT_FALSE(engine.Free());
  EXPECT_EQ(engine.ErrorGetCode(), Code(AudioError::Init));
  ASSERT_TRUE(engine.Init(1, 44100));
  EXPECT_TRUE(engine.Free());
  // GetVersion answers even when no Init is in force.
  EXPECT_EQ(engine.GetVersion(), 2u);
}

TEST(AudioInit, ErrorCodesArePerThread) {
  ExplicitOutputFactory null;
  AudioEngine engine(&null);
  ASSERT_TRUE(engine.Init(1, 44100));
  // The variable starts at a value that is not an error code, so the check below passes only if
  // the thread really wrote to it.
  int other = -100;
  std::thread t([&] {
    engine.ChannelIsActive(0);
    other = engine.ErrorGetCode();
  });
  t.join();
  // The thread's failing call sets Handle for that thread alone; the main thread still reads Ok
  // left by its own Init.
  EXPECT_EQ(other, Code(AudioError::Handle));
  EXPECT_EQ(engine.ErrorGetCode(), Code(AudioError::Ok));
}

// Each call is tried on four bad handles: zero, a freed stream, an effect handle used as a stream,
// and a number that was never issued. Every lambda returns true when its call fails in that call's
// own way, which is false, -1, 0, a stopped state or a negative duration. Each failure must also
// set Handle.
TEST_F(EngineTest, ZeroStaleAndWrongKindHandlesDoNothing) {
  AudioHandle live = stream(Sine(44100, 2, 0.2, 440, 0.5));
  ASSERT_NE(live, 0u);
  AudioHandle fx = engine_.ChannelSetFX(live, kAudioFxParamEq);
  ASSERT_NE(fx, 0u);
  AudioHandle freed = stream(Sine(44100, 2, 0.2, 440, 0.5), "b.wav");
  AudioHandle freedFx = engine_.ChannelSetFX(freed, kAudioFxParamEq);
  ASSERT_TRUE(engine_.StreamFree(freed));

  AudioEqParams p{1000, 12, 3};
  float data[512];
  std::vector<std::pair<const char*, std::function<bool(AudioHandle)>>> calls = {
      {"IsActive", [&](AudioHandle h) { return engine_.ChannelIsActive(h) == kAudioStopped; }},
      {"Play", [&](AudioHandle h) { return !engine_.StreamPlay(h, false, 0); }},
      {"Pause", [&](AudioHandle h) { return !engine_.ChannelPause(h); }},
      {"Resume", [&](AudioHandle h) { return !engine_.ChannelResume(h); }},
      {"Stop", [&](AudioHandle h) { return !engine_.ChannelStop(h); }},
      {"Attributes", [&](AudioHandle h) { return !engine_.ChannelSetAttributes(h, 0, 50, 0); }},
      {"Length", [&](AudioHandle h) { return engine_.StreamGetLength(h) == -1; }},
      {"Position", [&](AudioHandle h) { return engine_.ChannelGetPosition(h) == -1; }},
      {"SetPosition", [&](AudioHandle h) { return !engine_.ChannelSetPosition(h, 0); }},
      {"Bytes2Seconds", [&](AudioHandle h) { return engine_.ChannelBytes2Seconds(h, 4) < 0; }},
      {"Seconds2Bytes", [&](AudioHandle h) { return engine_.ChannelSeconds2Bytes(h, 1) == -1; }},
      {"FilePosition", [&](AudioHandle h) { return engine_.StreamGetFilePosition(h, kAudioFilePosEnd) == -1; }},
      {"SetFX", [&](AudioHandle h) { return engine_.ChannelSetFX(h, kAudioFxParamEq) == 0; }},
      {"GetData", [&](AudioHandle h) { return engine_.ChannelGetData(h, data, kAudioDataFft1024) == -1; }},
      {"Free", [&](AudioHandle h) { return !engine_.StreamFree(h); }},
  };
  for (AudioHandle h : {AudioHandle{0}, freed, fx, AudioHandle{987654}}) {
    for (auto& [name, call] : calls) {
      EXPECT_TRUE(call(h)) << name << " on " << h;
      EXPECT_EQ(engine_.ErrorGetCode(), Code(AudioError::Handle)) << name << " on " << h;
    }
  }
  // The effect calls refuse zero, a stream handle, and an effect of a stream that has been freed.
  // Freeing a stream therefore also ends its effects.
  for (AudioHandle h : {AudioHandle{0}, live, freedFx}) {
    EXPECT_FALSE(engine_.FXGetParameters(h, &p)) << h;
    EXPECT_FALSE(engine_.FXSetParameters(h, &p)) << h;
    EXPECT_EQ(engine_.ErrorGetCode(), Code(AudioError::Handle)) << h;
  }
  // The live stream was not touched by any of it.
  EXPECT_TRUE(engine_.FXGetParameters(fx, &p));
  // The gain is still 0, so none of the failed set calls reached the live effect.
  EXPECT_EQ(p.gain, 0.0f);
  EXPECT_TRUE(engine_.StreamFree(live));
  EXPECT_FALSE(engine_.FXGetParameters(fx, &p));
}

TEST_F(EngineTest, PlayPauseResumeStopAndEnd) {
  AudioHandle h = stream(Sine(44100, 2, 0.8, 440, 0.5));
  ASSERT_NE(h, 0u);
  int64_t length = engine_.StreamGetLength(h);
  EXPECT_EQ(engine_.ChannelIsActive(h), kAudioStopped);
  EXPECT_FALSE(engine_.ChannelPause(h));
  // Pausing a stream that is not playing fails with NotPlaying; pausing one that is already paused
  // fails with Already.
  EXPECT_EQ(engine_.ErrorGetCode(), Code(AudioError::NotPlaying));

  ASSERT_TRUE(engine_.StreamPlay(h, false, 0));
  EXPECT_EQ(engine_.ChannelIsActive(h), kAudioPlaying);
  ASSERT_TRUE(WaitFor([&] { return engine_.ChannelGetPosition(h) > 0; }));

  ASSERT_TRUE(engine_.ChannelPause(h));
  EXPECT_EQ(engine_.ChannelIsActive(h), kAudioPaused);
  EXPECT_FALSE(engine_.ChannelPause(h));
  EXPECT_EQ(engine_.ErrorGetCode(), Code(AudioError::Already));
  int64_t atPause = engine_.ChannelGetPosition(h);
  std::this_thread::sleep_for(150ms);
  int64_t paused = engine_.ChannelGetPosition(h);
  // Only the block under way when pausing (1024 frames) may still land.
  EXPECT_LE(paused - atPause, 1024 * 4);
  EXPECT_LT(paused, length);

  ASSERT_TRUE(engine_.ChannelResume(h));
  EXPECT_EQ(engine_.ChannelIsActive(h), kAudioPlaying);
  ASSERT_TRUE(WaitFor([&] { return engine_.ChannelGetPosition(h) > paused; }));

  ASSERT_TRUE(engine_.ChannelStop(h));
  EXPECT_EQ(engine_.ChannelIsActive(h), kAudioStopped);
  // Resume works only on a paused stream, not on a stopped one.
  EXPECT_FALSE(engine_.ChannelResume(h));
  // The wait lets a block that is still under way land before the position is read.
  std::this_thread::sleep_for(60ms);
  int64_t stopped = engine_.ChannelGetPosition(h);
  // Play after a stop goes on from where it stopped.
  ASSERT_TRUE(engine_.StreamPlay(h, false, 0));
  EXPECT_GE(engine_.ChannelGetPosition(h), stopped);

  ASSERT_TRUE(WaitFor([&] { return engine_.ChannelIsActive(h) == kAudioStopped; }));
  // When a stream plays to its natural end, its position equals its length.
  EXPECT_EQ(engine_.ChannelGetPosition(h), length);
  // A stream that has ended plays again from the start.
  ASSERT_TRUE(engine_.StreamPlay(h, false, 0));
  EXPECT_EQ(engine_.ChannelIsActive(h), kAudioPlaying);
  ASSERT_TRUE(WaitFor([&] { return engine_.ChannelGetPosition(h) < length; }));
  EXPECT_TRUE(engine_.StreamFree(h));
}

TEST_F(EngineTest, BytesAndSecondsFollowTheStreamFormat) {
  struct Case {
    uint32_t rate;
    int channels;
  } cases[] = {{44100, 2}, {22050, 1}, {48000, 2}};
  for (const Case& c : cases) {
    AudioHandle h = stream(Sine(c.rate, c.channels, 0.5, 440, 0.5));
    ASSERT_NE(h, 0u) << c.rate;
    // Byte counts are rate times channels times 2. For 44100 Hz stereo that is 176400 bytes a
    // second and a length of 88200. Seconds2Bytes rounds down to whole frames: at 22050 Hz mono, a
    // quarter second is 5512 frames, or 11024 bytes, not 11025.
    int64_t perSecond = static_cast<int64_t>(c.rate) * c.channels * 2;
    int64_t quarter = static_cast<int64_t>(c.rate / 4) * c.channels * 2;  // whole frames only
    int64_t length = engine_.StreamGetLength(h);
    EXPECT_EQ(length, perSecond / 2) << c.rate;
    EXPECT_DOUBLE_EQ(engine_.ChannelBytes2Seconds(h, length), 0.5) << c.rate;
    EXPECT_EQ(engine_.ChannelSeconds2Bytes(h, 0.25), quarter) << c.rate;
    // Lengths and positions beyond 4 GB stay exact.
    EXPECT_EQ(engine_.ChannelSeconds2Bytes(h, 40000.0), perSecond * 40000) << c.rate;
    EXPECT_DOUBLE_EQ(engine_.ChannelBytes2Seconds(h, perSecond * 40000), 40000.0) << c.rate;
    // The unknown length (-1) gives a duration that rounds to 0.
    EXPECT_EQ(std::lround(engine_.ChannelBytes2Seconds(h, -1)), 0) << c.rate;

    ASSERT_TRUE(engine_.ChannelSetPosition(h, quarter + 1)) << c.rate;  // rounded down to a frame
    EXPECT_EQ(engine_.ChannelGetPosition(h), quarter) << c.rate;
    // A position past the length is refused with Position. A negative one is refused too, though
    // its error code is not checked.
    EXPECT_FALSE(engine_.ChannelSetPosition(h, length + perSecond)) << c.rate;
    EXPECT_EQ(engine_.ErrorGetCode(), Code(AudioError::Position)) << c.rate;
    EXPECT_FALSE(engine_.ChannelSetPosition(h, -4)) << c.rate;
    // The file size is the 44-byte WAV header plus the data. Both the end and download positions
    // give that size; any other mode gives -1.
    EXPECT_EQ(engine_.StreamGetFilePosition(h, kAudioFilePosEnd), static_cast<int64_t>(44 + perSecond / 2));
    EXPECT_EQ(engine_.StreamGetFilePosition(h, kAudioFilePosDownload), static_cast<int64_t>(44 + perSecond / 2));
    EXPECT_EQ(engine_.StreamGetFilePosition(h, 3), -1);
    EXPECT_TRUE(engine_.StreamFree(h));
  }
}

TEST_F(EngineTest, Mp3LengthAndSeek) {
  WriteFile(tmp_.file("tone.wav"), WavBytes(Sine(44100, 2, 1.0, 440, 0.5)));
  // The test is skipped when the encoder cannot be run, so a missing tool does not count as a
  // failure.
  if (!EncodeMp3(tmp_.file("tone.wav"), tmp_.file("tone.mp3"))) GTEST_SKIP() << "lame is not installed";
  AudioHandle h = engine_.StreamCreateFile(tmp_.file("tone.mp3").c_str(), 0);
  ASSERT_NE(h, 0u) << engine_.ErrorGetCode();
  double seconds = engine_.ChannelBytes2Seconds(h, engine_.StreamGetLength(h));
  EXPECT_NEAR(seconds, 1.0, 0.03);
  int64_t half = engine_.ChannelSeconds2Bytes(h, 0.5);
  ASSERT_TRUE(engine_.ChannelSetPosition(h, half));
  // Seeking in an MP3 lands exactly on the byte position asked for, and playing on from there ends
  // within 30 ms of one second.
  EXPECT_EQ(engine_.ChannelGetPosition(h), half);
  ASSERT_TRUE(engine_.StreamPlay(h, false, 0));
  ASSERT_TRUE(WaitFor([&] { return engine_.ChannelIsActive(h) == kAudioStopped; }));
  EXPECT_NEAR(engine_.ChannelBytes2Seconds(h, engine_.ChannelGetPosition(h)), 1.0, 0.03);
}
