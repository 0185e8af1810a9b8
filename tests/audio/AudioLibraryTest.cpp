// The library as the plug-in meets it: a file beside it, one factory, the
// output chosen by the environment. Under ctest every test runs in a process
// of its own, so each sees the library's first choice of output.
#include <gtest/gtest.h>

#include "platform/audio/AudioLibraryLoader.h"
#include "tests/audio/TestSounds.h"
#include "tests/support/TestSupport.h"

using namespace mirvanel;
using namespace mirvanel::test;

TEST(AudioLibrary, MissingOrForeignFilesCountAsNotLoaded) {
  TempDir tmp;
  WriteFile(tmp.file("text.so"), "not a library");
  for (std::string path : {tmp.file("missing.so"), tmp.file("text.so"), std::string("libm.so.6")}) {
    AudioLibraryLoader loader(path);
    EXPECT_EQ(loader.library(), nullptr) << path;
  }
}

TEST(AudioLibrary, NoDeviceAndNoChoiceFailsInit) {
  ScopedEnv unset("MIRVANEL_AUDIO_OUTPUT", nullptr);
  AudioLibraryLoader loader(MIRVANEL_AUDIO_LIBRARY_PATH);
  AudioLibrary* audio = loader.library();
  ASSERT_NE(audio, nullptr);
  EXPECT_EQ(audio->GetVersion(), 2u);
  // No sound server here (and no application object for Qt): Init says so.
  EXPECT_FALSE(audio->Init(1, 44100));
  EXPECT_EQ(audio->ErrorGetCode(), static_cast<int>(AudioError::Device));
}

TEST(AudioLibrary, WavFileChosenByTheEnvironment) {
  TempDir tmp;
  ScopedEnv choice("MIRVANEL_AUDIO_OUTPUT", ("wav:" + tmp.file("out.wav")).c_str());
  Pcm in = Sine(22050, 1, 0.3, 440, 0.5);
  WriteFile(tmp.file("in.wav"), WavBytes(in));
  {
    AudioLibraryLoader loader(MIRVANEL_AUDIO_LIBRARY_PATH);
    AudioLibrary* audio = loader.library();
    ASSERT_NE(audio, nullptr);
    ASSERT_TRUE(audio->Init(1, 44100));
    AudioHandle h = audio->StreamCreateFile(tmp.file("in.wav").c_str(), 0);
    ASSERT_NE(h, 0u);
    ASSERT_TRUE(audio->StreamPlay(h, false, 0));
    ASSERT_TRUE(WaitFor([&] { return audio->ChannelIsActive(h) == kAudioStopped; }));
    EXPECT_TRUE(audio->StreamFree(h));
  }
  Pcm out;
  ASSERT_TRUE(ReadWav(tmp.file("out.wav"), &out));
  EXPECT_EQ(out.samples, in.samples);
}

TEST(AudioLibrary, NullOutputChosenByTheEnvironment) {
  TempDir tmp;
  ScopedEnv choice("MIRVANEL_AUDIO_OUTPUT", "null");
  WriteFile(tmp.file("in.wav"), WavBytes(Sine(44100, 2, 0.2, 440, 0.5)));
  AudioLibraryLoader loader(MIRVANEL_AUDIO_LIBRARY_PATH);
  AudioLibrary* audio = loader.library();
  ASSERT_NE(audio, nullptr);
  ASSERT_TRUE(audio->Init(1, 44100));
  AudioHandle h = audio->StreamCreateFile(tmp.file("in.wav").c_str(), 0);
  ASSERT_TRUE(audio->StreamPlay(h, false, 0));
  EXPECT_EQ(audio->ChannelIsActive(h), kAudioPlaying);
  // Left playing: unloading frees it.
}
