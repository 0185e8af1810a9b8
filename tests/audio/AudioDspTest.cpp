// Equaliser bands, volume and the spectrum, measured on what the WAV output wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/audio/AudioEngine.h"
#include "platform/audio/ExplicitOutputFactory.h"
#include "tests/audio/TestSounds.h"
#include "tests/support/TestSupport.h"

using namespace mirvanel;
using namespace mirvanel::test;

namespace {

// Turns an AudioError into the int that ErrorGetCode returns, so each expectation compares two
// ints.
int Code(AudioError e) { return static_cast<int>(e); }

// Each test gets its own temporary folder and an engine already initialised on device 1 at 44100
// Hz. Its output goes to out.wav in that folder.
class DspTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(engine_.Init(1, 44100)); }

  // Every call writes to the same in.wav, so a test must be done with one stream's file before it
  // makes the next.
  AudioHandle stream(const Pcm& pcm) {
    WriteFile(tmp_.file("in.wav"), WavBytes(pcm));
    return engine_.StreamCreateFile(tmp_.file("in.wav").c_str(), 0);
  }

  // Plays the stream to its end into the WAV output and reads the result.
  Pcm playOut(AudioHandle h) {
    Pcm out;
    EXPECT_TRUE(engine_.StreamPlay(h, false, 0));
    // The stream is freed and out.wav is read only once playback has stopped, so the file holds
    // the whole sound.
    EXPECT_TRUE(WaitFor([&] { return engine_.ChannelIsActive(h) == kAudioStopped; }));
    EXPECT_TRUE(engine_.StreamFree(h));
    EXPECT_TRUE(ReadWav(tmp_.file("out.wav"), &out));
    return out;
  }

  // Asks the same channel for ten equaliser effects in turn. Index i of the result is band i, the
  // band whose defaults the tests check against the frequency table.
  std::vector<AudioHandle> tenBands(AudioHandle h) {
    std::vector<AudioHandle> fx;
    for (int i = 0; i < 10; ++i) fx.push_back(engine_.ChannelSetFX(h, kAudioFxParamEq));
    return fx;
  }

  TempDir tmp_;
  // Members are built in declaration order: wav_ needs tmp_ for its file name, and engine_ takes
  // wav_'s address, so this order must be kept.
  ExplicitOutputFactory wav_{tmp_.file("out.wav")};
  AudioEngine engine_{&wav_};
};

}  // namespace

TEST_F(DspTest, BandsStartAtTheDialogFrequencies) {
  const float centers[] = {60, 170, 310, 600, 1000, 3000, 6000, 12000, 14000, 16000};
  struct Case {
    uint32_t rate;
    // The limit is 0.45 times the rate. At 44100 that is 19845, above every centre. At 22050 it is
    // 9922.5, so bands 7 to 9 (12000, 14000, 16000 Hz) all read back as 9922.5.
    float limit;
  } cases[] = {{44100, 19845.0f}, {22050, 9922.5f}};
  for (const Case& c : cases) {
    AudioHandle h = stream(Sine(c.rate, 1, 0.1, 440, 0.5));
    std::vector<AudioHandle> fx = tenBands(h);
    for (int i = 0; i < 10; ++i) {
      AudioEqParams p{};
      ASSERT_TRUE(engine_.FXGetParameters(fx[static_cast<size_t>(i)], &p)) << i;
      EXPECT_FLOAT_EQ(p.center, std::min(centers[i], c.limit)) << c.rate << " band " << i;
      EXPECT_FLOAT_EQ(p.bandwidth, 12.0f);
      EXPECT_FLOAT_EQ(p.gain, 0.0f);
    }
    // Ten bands is all a channel has.
    EXPECT_EQ(engine_.ChannelSetFX(h, kAudioFxParamEq), 0u);
    // An eleventh equaliser on the channel is refused: the call returns 0 and sets NotAvailable.
    EXPECT_EQ(engine_.ErrorGetCode(), Code(AudioError::NotAvailable));
    EXPECT_TRUE(engine_.StreamFree(h));
  }
}

TEST_F(DspTest, BandParametersAreCheckedAndFitted) {
  AudioHandle h = stream(Sine(44100, 2, 0.1, 440, 0.5));
  AudioHandle fx = engine_.ChannelSetFX(h, kAudioFxParamEq);
  // A type other than kAudioFxParamEq is refused with IllegalType.
  EXPECT_EQ(engine_.ChannelSetFX(h, 3), 0u);
  EXPECT_EQ(engine_.ErrorGetCode(), Code(AudioError::IllegalType));
  struct Case {
    AudioEqParams set;
    bool ok;
    AudioEqParams readBack;
  } cases[] = {
      {{1000, 12, 15}, true, {1000, 12, 15}},
      {{1000, 12, -15}, true, {1000, 12, -15}},
      {{30000, 6, 3}, true, {19845, 6, 3}},  // kept below 0.45 x the rate
      {{1000, 12, 15.5f}, false, {19845, 6, 3}},
      {{1000, 12, -16}, false, {19845, 6, 3}},
      {{0, 12, 0}, false, {19845, 6, 3}},
      {{1000, 0.5f, 0}, false, {19845, 6, 3}},
      {{1000, NAN, 0}, false, {19845, 6, 3}},
  };
  // A rejected set leaves the band as it was. That is why every failing case reads back the
  // clipped values from the last accepted case: 30000 Hz became 19845, which is 0.45 times 44100.
  // Gains of plus and minus 15 dB are accepted, while 15.5 and -16 are not. A zero centre, a
  // bandwidth of 0.5 and a NaN centre all fail.
  for (const Case& c : cases) {
    EXPECT_EQ(engine_.FXSetParameters(fx, &c.set), c.ok) << c.set.center << " " << c.set.gain;
    if (!c.ok) {
      EXPECT_EQ(engine_.ErrorGetCode(), Code(AudioError::IllegalParam));
    }
    AudioEqParams p{};
    ASSERT_TRUE(engine_.FXGetParameters(fx, &p));
    EXPECT_FLOAT_EQ(p.center, c.readBack.center);
    EXPECT_FLOAT_EQ(p.bandwidth, c.readBack.bandwidth);
    EXPECT_FLOAT_EQ(p.gain, c.readBack.gain);
  }
  // A null parameter block is refused as well.
  EXPECT_FALSE(engine_.FXSetParameters(fx, nullptr));
}

TEST_F(DspTest, TwelveDecibelsAtABandsCentre) {
  // band index, its centre
  const std::pair<int, double> bands[] = {{1, 170}, {4, 1000}, {7, 12000}};
  for (auto [band, hz] : bands) {
    // Only the boosted band is changed, and its gain is raised by 12 dB from the default of 0.
    Pcm in = Sine(44100, 2, 1.0, hz, 0.1);
    AudioHandle h = stream(in);
    std::vector<AudioHandle> fx = tenBands(h);
    AudioEqParams p{};
    ASSERT_TRUE(engine_.FXGetParameters(fx[static_cast<size_t>(band)], &p));
    p.gain = 12;
    ASSERT_TRUE(engine_.FXSetParameters(fx[static_cast<size_t>(band)], &p));
    Pcm out = playOut(h);
    // The effect chain must give back exactly as many frames as went in.
    ASSERT_EQ(out.frames(), in.frames());
    // Measured after the filter has settled.
    double gain = LevelDb(out, 22050, 11025) - LevelDb(in, 22050, 11025);
    EXPECT_NEAR(gain, 12.0, 0.5) << hz << " Hz";
  }
}

// Exact sample equality means that flat bands at volume 100 must pass the audio through bit for
// bit, with no rounding anywhere in the chain.
TEST_F(DspTest, FlatBandsAndFullVolumeLeaveSamplesUnchanged) {
  Pcm in = Sine(44100, 2, 0.5, 440, 0.7);
  AudioHandle h = stream(in);
  std::vector<AudioHandle> fx = tenBands(h);
  // A band turned up and back to 0 dB is flat again.
  AudioEqParams p{};
  ASSERT_TRUE(engine_.FXGetParameters(fx[3], &p));
  p.gain = 9;
  ASSERT_TRUE(engine_.FXSetParameters(fx[3], &p));
  p.gain = 0;
  ASSERT_TRUE(engine_.FXSetParameters(fx[3], &p));
  // The third argument is the volume. Its range is 0 to 100, as the next test shows by refusing
  // 101.
  ASSERT_TRUE(engine_.ChannelSetAttributes(h, 0, 100, 0));
  Pcm out = playOut(h);
  EXPECT_EQ(out.samples, in.samples);
}

// Each refused call fails on its own, but only the code left by the last one is checked.
TEST_F(DspTest, VolumeScalesAndRejectsWhatItCannotDo) {
  Pcm in = Sine(44100, 1, 0.3, 440, 0.8);
  AudioHandle h = stream(in);
  EXPECT_FALSE(engine_.ChannelSetAttributes(h, 0, 101, 0));
  EXPECT_FALSE(engine_.ChannelSetAttributes(h, 22050, 50, 0));
  EXPECT_FALSE(engine_.ChannelSetAttributes(h, 0, 50, 30));
  EXPECT_EQ(engine_.ErrorGetCode(), Code(AudioError::IllegalParam));
  ASSERT_TRUE(engine_.ChannelSetAttributes(h, 0, 50, 0));
  Pcm out = playOut(h);
  ASSERT_EQ(out.samples.size(), in.samples.size());
  // At volume 50 every output sample is half the input, within one unit for rounding.
  for (size_t i = 0; i < in.samples.size(); ++i) ASSERT_NEAR(out.samples[i], in.samples[i] / 2.0, 1.0) << i;
}

TEST_F(DspTest, OneKilohertzPeaksInBin23) {
  AudioHandle h = stream(Sine(44100, 1, 0.5, 1000, 1.0));
  float bins[512];
  // This flag value is refused with IllegalType before the stream has ever played.
  EXPECT_EQ(engine_.ChannelGetData(h, bins, 0x80000000), -1);
  EXPECT_EQ(engine_.ErrorGetCode(), Code(AudioError::IllegalType));
  ASSERT_TRUE(engine_.StreamPlay(h, false, 0));
  ASSERT_TRUE(WaitFor([&] { return engine_.ChannelIsActive(h) == kAudioStopped; }));
  // Data can still be read after the stream has stopped. 2048 bytes is 512 floats of 4 bytes. Bins
  // are 44100 / 1024, about 43.07 Hz wide, so 1000 Hz falls in bin 23 (1000 / 43.07 is about
  // 23.2), while bin 100 sits near 4307 Hz and is far from the tone.
  ASSERT_EQ(engine_.ChannelGetData(h, bins, kAudioDataFft1024), 2048);
  int peak = static_cast<int>(std::max_element(bins, bins + 512) - bins);
  EXPECT_EQ(peak, 23);
  EXPECT_NEAR(bins[23], 1.0, 0.15);
  EXPECT_LT(bins[100], 0.01);
}
