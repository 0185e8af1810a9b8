// Compressed formats the player previews: MP3, WMA, Ogg Vorbis (and FLAC).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioEngine.h"
#include "platform/audio/ExplicitOutputFactory.h"
#include "tests/audio/FfmpegEncoder.h"
#include "tests/audio/TestSounds.h"
#include "tests/support/TestSupport.h"

using namespace mirvanel;
using namespace mirvanel::test;

// The tone lasts one second, so a decode that reports its length properly measures about 1.0 s,
// and a seek to half of it leaves 0.5 s to play into out.wav.
TEST(AudioFormats, DecodeMeasureAndSeek) {
  TempDir tmp;
  ExplicitOutputFactory wav(tmp.file("out.wav"));
  AudioEngine engine(&wav);
  ASSERT_TRUE(engine.Init(1, 44100));
  Pcm tone = Sine(44100, 2, 1.0, 1000, 0.5);
  WriteFile(tmp.file("tone.wav"), WavBytes(tone));

  struct Case {
    const char* file;
    // A null container sends the case to EncodeMp3, which reads tone.wav, so that file has to be
    // written before the loop.
    const char* container;  // nullptr: lame
    const char* encoder;
  } cases[] = {
      {"tone.mp3", nullptr, nullptr},
      {"tone.wma", "asf", "wmav2"},
      {"tone.ogg", "ogg", "libvorbis"},
      {"tone.flac", "flac", "flac"},
  };
  int tried = 0;
  for (const Case& c : cases) {
    std::string path = tmp.file(c.file);
    // An encoder this machine lacks only skips its case; tried counts the cases that ran, and the
    // test is skipped at the end if it stays zero.
    bool made = c.container ? EncodeWithFfmpeg(tone, path, c.container, c.encoder) : EncodeMp3(tmp.file("tone.wav"), path);
    if (!made) continue;
    ++tried;
    // Only the "asf" case (WMA) opens through WmaStreamCreateFile; every other format goes through
    // StreamCreateFile.
    AudioHandle h = c.container && std::string(c.container) == "asf" ? engine.WmaStreamCreateFile(path.c_str(), 0)
                                                                      : engine.StreamCreateFile(path.c_str(), 0);
    ASSERT_NE(h, 0u) << c.file << " error " << engine.ErrorGetCode();
    EXPECT_NEAR(engine.ChannelBytes2Seconds(h, engine.StreamGetLength(h)), 1.0, 0.06) << c.file;

    // The byte offset for 0.5 s must read back unchanged after the seek, so the decoder has to
    // land exactly where it was asked to.
    int64_t half = engine.ChannelSeconds2Bytes(h, 0.5);
    ASSERT_TRUE(engine.ChannelSetPosition(h, half)) << c.file;
    EXPECT_EQ(engine.ChannelGetPosition(h), half) << c.file;
    ASSERT_TRUE(engine.StreamPlay(h, false, 0));
    ASSERT_TRUE(WaitFor([&] { return engine.ChannelIsActive(h) == kAudioStopped; })) << c.file;
    float bins[512];
    // 512 float bins of 4 bytes each make the 2048 bytes returned.
    ASSERT_EQ(engine.ChannelGetData(h, bins, kAudioDataFft1024), 2048);
    // (Lossy encoders pad the end, so only where the peak lies is certain.)
    EXPECT_EQ(std::max_element(bins, bins + 512) - bins, 23) << c.file;
    ASSERT_TRUE(engine.StreamFree(h));

    Pcm out;
    ASSERT_TRUE(ReadWav(tmp.file("out.wav"), &out)) << c.file;
    // What was played is the second half (and the encoder's padding), at the sine's level (-9 dB).
    EXPECT_NEAR(static_cast<double>(out.frames()) / out.rate, 0.5, 0.08) << c.file;
    // Both levels are measured with the same arguments, so playback must keep the tone's level to
    // within 1 dB.
    EXPECT_NEAR(LevelDb(out, 2048, 8192), LevelDb(tone, 2048, 8192), 1.0) << c.file;
  }
  if (tried == 0) GTEST_SKIP() << "no encoder for any compressed format";
}
