// Streams from the caller's callbacks (a file that is still arriving) and
// files that must not open.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/audio/AudioEngine.h"
#include "platform/audio/ExplicitOutputFactory.h"
#include "tests/audio/TestSounds.h"
#include "tests/support/TestSupport.h"

using namespace mirvanel;
using namespace mirvanel::test;
using namespace std::chrono_literals;

namespace {

// ErrorGetCode returns an int, so expected AudioError values are cast the same way before
// comparing.
int Code(AudioError e) { return static_cast<int>(e); }

// FFmpeg looks at the first 64 KB of 16-bit PCM before it opens a WAV.
constexpr size_t kWavOpens = 80000;

// A file that arrives while it plays: reads past what has arrived answer
// "not yet". Records where and when the callbacks ran.
class GrowingFile {
public:
  // With tellsLength false the length callback answers -1, which the engine reports as an unknown
  // end of file.
  explicit GrowingFile(std::string bytes, bool tellsLength = true)
      : bytes_(std::move(bytes)), tellsLength_(tellsLength) {}

  // The limit is clamped to the file's size and set under the mutex, because call() reads it on
  // the engine's threads.
  void arrive(size_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    available_ = std::min(bytes, bytes_.size());
  }
  size_t size() const { return bytes_.size(); }
  int closes() const { return closes_; }
  int callsAfterFree() const { return callsAfterFree_; }
  bool calledOnCreatorThread() const { return onCreator_; }
  void freed() { freed_ = true; }

  // This static trampoline matches the engine's callback shape and recovers the GrowingFile from
  // the user pointer.
  static int64_t Proc(int action, int64_t param1, void* param2, void* user) {
    return static_cast<GrowingFile*>(user)->call(action, param1, param2);
  }

private:
  // The after-free and creator-thread checks run before the lock, so they still record a call that
  // arrives while another call holds the mutex.
  int64_t call(int action, int64_t param1, void* param2) {
    if (freed_) ++callsAfterFree_;
    if (std::this_thread::get_id() == creator_) onCreator_ = true;
    std::lock_guard<std::mutex> lock(mutex_);
    switch (action) {
      case kAudioFileClose:
        ++closes_;
        return 0;
      case kAudioFileLength:
        return tellsLength_ ? static_cast<int64_t>(bytes_.size()) : -1;
      case kAudioFileSeek:
        // A seek to exactly the end is accepted; a negative seek or one past the end answers 0 and
        // leaves position_ unchanged.
        if (param1 < 0 || static_cast<size_t>(param1) > bytes_.size()) return 0;
        position_ = static_cast<size_t>(param1);
        return 1;
      case kAudioFileRead: {
        // Reading at or past the true end returns 0 (end of file), and reading past what has
        // arrived returns -1 (not yet). Otherwise it copies at most what has arrived: with 80000
        // bytes arrived, position 79000 and a 4096-byte request, it copies 1000 bytes.
        if (position_ >= bytes_.size()) return 0;
        if (position_ >= available_) return -1;
        size_t n = std::min(static_cast<size_t>(param1), available_ - position_);
        std::memcpy(param2, bytes_.data() + position_, n);
        position_ += n;
        return static_cast<int64_t>(n);
      }
    }
    // Any action this switch does not handle answers 0.
    return 0;
  }

  const std::string bytes_;
  const bool tellsLength_;
  // This is captured when the object is built, so it holds the test thread that creates the file.
  const std::thread::id creator_ = std::this_thread::get_id();
  std::mutex mutex_;
  size_t available_ = 0;
  size_t position_ = 0;
  // These are atomic because the test thread reads them without taking mutex_.
  std::atomic<int> closes_{0};
  std::atomic<int> callsAfterFree_{0};
  std::atomic<bool> onCreator_{false};
  std::atomic<bool> freed_{false};
};

class StreamTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(engine_.Init(1, 44100)); }

  TempDir tmp_;
  ExplicitOutputFactory null_;
  // engine_ is declared after null_, so the factory it points to is built before it and destroyed
  // after it.
  AudioEngine engine_{&null_, std::chrono::milliseconds(3000)};
};

}  // namespace

TEST_F(StreamTest, GrowingFileStallsAndResumes) {
  WriteFile(tmp_.file("tone.wav"), WavBytes(Sine(44100, 2, 1.0, 440, 0.5)));
  bool haveMp3 = EncodeMp3(tmp_.file("tone.wav"), tmp_.file("tone.mp3"));
  for (const char* name : {"tone.wav", "tone.mp3"}) {
    if (std::string(name) == "tone.mp3" && !haveMp3) continue;
    GrowingFile file(ReadFile(tmp_.file(name)));
    // One second of 44100 Hz stereo 16-bit PCM is 176400 bytes, so 80000 arrived bytes hold about
    // 0.45 s. That is enough to open the WAV but stalls playback before the halfway point checked
    // below. The MP3 gets 2/5 of its bytes.
    file.arrive(std::string(name) == "tone.wav" ? kWavOpens : file.size() * 2 / 5);
    AudioHandle h = engine_.StreamCreateFileUser(GrowingFile::Proc, &file, 0);
    ASSERT_NE(h, 0u) << name << " " << engine_.ErrorGetCode();
    int64_t length = engine_.StreamGetLength(h);
    EXPECT_NEAR(engine_.ChannelBytes2Seconds(h, length), 1.0, 0.03) << name;
    // The file end comes from the length callback, not from what has arrived so far.
    EXPECT_EQ(engine_.StreamGetFilePosition(h, kAudioFilePosEnd), static_cast<int64_t>(file.size()));

    ASSERT_TRUE(engine_.StreamPlay(h, false, 0));
    ASSERT_TRUE(WaitFor([&] { return engine_.ChannelIsActive(h) == kAudioStalled; })) << name;
    int64_t stalledAt = engine_.ChannelGetPosition(h);
    EXPECT_GT(stalledAt, 0) << name;
    EXPECT_LT(stalledAt, length / 2) << name;
    // Waiting is not the end: it stays stalled, and pausing it works as usual.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(engine_.ChannelIsActive(h), kAudioStalled) << name;
    ASSERT_TRUE(engine_.ChannelPause(h));
    EXPECT_EQ(engine_.ChannelIsActive(h), kAudioPaused);
    ASSERT_TRUE(engine_.ChannelResume(h));

    // Once the rest arrives, playback must move past the stall point and still end near 1.0 s.
    file.arrive(file.size());
    ASSERT_TRUE(WaitFor([&] { return engine_.ChannelGetPosition(h) > stalledAt; })) << name;
    ASSERT_TRUE(WaitFor([&] { return engine_.ChannelIsActive(h) == kAudioStopped; })) << name;
    EXPECT_NEAR(engine_.ChannelBytes2Seconds(h, engine_.ChannelGetPosition(h)), 1.0, 0.03) << name;
    // Callbacks are expected to run only on engine threads, never on the thread that created the
    // stream.
    EXPECT_FALSE(file.calledOnCreatorThread()) << name;
    ASSERT_TRUE(engine_.StreamFree(h));
    file.freed();
    EXPECT_EQ(file.closes(), 1) << name;
  }
}

// Without a length the file end reads -1, yet playback still ends where reads return 0, at 0.5 s
// within 1 ms.
TEST_F(StreamTest, SourceWithoutLengthPlaysToItsEnd) {
  GrowingFile file(WavBytes(Sine(44100, 2, 0.5, 440, 0.5)), false);
  file.arrive(kWavOpens);
  AudioHandle h = engine_.StreamCreateFileUser(GrowingFile::Proc, &file, 0);
  ASSERT_NE(h, 0u) << engine_.ErrorGetCode();
  EXPECT_EQ(engine_.StreamGetFilePosition(h, kAudioFilePosEnd), -1);
  ASSERT_TRUE(engine_.StreamPlay(h, false, 0));
  ASSERT_TRUE(WaitFor([&] { return engine_.ChannelIsActive(h) == kAudioStalled; }));
  file.arrive(file.size());
  ASSERT_TRUE(WaitFor([&] { return engine_.ChannelIsActive(h) == kAudioStopped; }));
  EXPECT_NEAR(engine_.ChannelBytes2Seconds(h, engine_.ChannelGetPosition(h)), 0.5, 0.001);
  EXPECT_TRUE(engine_.StreamFree(h));
}

TEST_F(StreamTest, SeekBackWhileStalledPlaysAgain) {
  GrowingFile file(WavBytes(Sine(44100, 2, 1.0, 440, 0.5)));
  file.arrive(kWavOpens);
  AudioHandle h = engine_.StreamCreateFileUser(GrowingFile::Proc, &file, 0);
  ASSERT_NE(h, 0u);
  ASSERT_TRUE(engine_.StreamPlay(h, false, 0));
  ASSERT_TRUE(WaitFor([&] { return engine_.ChannelIsActive(h) == kAudioStalled; }));
  int64_t stalledAt = engine_.ChannelGetPosition(h);

  // Seeking back within the arrived bytes turns the stalled stream into a playing one right away.
  ASSERT_TRUE(engine_.ChannelSetPosition(h, 0));
  EXPECT_LT(engine_.ChannelGetPosition(h), stalledAt);
  EXPECT_EQ(engine_.ChannelIsActive(h), kAudioPlaying);
  // It plays up to the same gap and waits there again.
  ASSERT_TRUE(WaitFor([&] { return engine_.ChannelIsActive(h) == kAudioStalled; }));
  // Replaying hits the same gap, so it must stall at the very same byte position.
  EXPECT_EQ(engine_.ChannelGetPosition(h), stalledAt);
  ASSERT_TRUE(engine_.StreamFree(h));
}

TEST_F(StreamTest, FreeEndsCallbacksEvenWhileStalled) {
  GrowingFile file(WavBytes(Sine(44100, 2, 1.0, 440, 0.5)));
  file.arrive(kWavOpens);
  AudioHandle h = engine_.StreamCreateFileUser(GrowingFile::Proc, &file, 0);
  ASSERT_NE(h, 0u);
  ASSERT_TRUE(engine_.StreamPlay(h, false, 0));
  ASSERT_TRUE(WaitFor([&] { return engine_.ChannelIsActive(h) == kAudioStalled; }));
  ASSERT_TRUE(engine_.StreamFree(h));
  file.freed();
  // The 50 ms pause gives any late callback time to be counted. The second StreamFree must fail
  // and must not close the file a second time.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(file.closes(), 1);
  EXPECT_EQ(file.callsAfterFree(), 0);
  EXPECT_FALSE(engine_.StreamFree(h));
  EXPECT_EQ(file.closes(), 1);
}

TEST_F(StreamTest, CreationGivesUpWhenNothingArrives) {
  GrowingFile nothingYet(WavBytes(Sine(44100, 2, 0.2, 440, 0.5)));
  // An empty file's first read finds position 0 at its size 0 and returns 0 (end of file).
  // nothingYet has arrived nothing, so its reads return -1 until creation times out.
  GrowingFile empty("");
  empty.arrive(0);
  struct Case {
    const char* name;
    GrowingFile* file;
    AudioError error;
  } cases[] = {
      {"no byte arrives in time", &nothingYet, AudioError::Timeout},
      {"the file is empty", &empty, AudioError::FileForm},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(engine_.StreamCreateFileUser(GrowingFile::Proc, c.file, 0), 0u) << c.name;
    EXPECT_EQ(engine_.ErrorGetCode(), Code(c.error)) << c.name;
    // Even a failed creation must close its source exactly once and make no calls afterward.
    c.file->freed();
    EXPECT_EQ(c.file->closes(), 1) << c.name;
    EXPECT_EQ(c.file->callsAfterFree(), 0) << c.name;
  }
  // A null callback is refused as an illegal parameter.
  EXPECT_EQ(engine_.StreamCreateFileUser(nullptr, nullptr, 0), 0u);
  EXPECT_EQ(engine_.ErrorGetCode(), Code(AudioError::IllegalParam));
}

// Both playlists point at real.wav, so if either opened, it would have reached another file.
TEST_F(StreamTest, FilesThatAreNotAudioOrReachElsewhereDoNotOpen) {
  // A real sound beside them: a playlist or list that reached it would play.
  WriteFile(tmp_.file("real.wav"), WavBytes(Sine(44100, 2, 0.2, 440, 0.5)));
  std::string real = tmp_.file("real.wav");
  WriteFile(tmp_.file("list.m3u8"), "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:1,\nfile://" + real +
                                        "\n#EXTINF:1,\n" + real + "\n#EXT-X-ENDLIST\n");
  WriteFile(tmp_.file("list.ffconcat"), "ffconcat version 1.0\nfile '" + real + "'\n");
  WriteFile(tmp_.file("empty.mp3"), "");
  WriteFile(tmp_.file("text.ogg"), std::string(5000, 'x'));
  std::string noise;
  // These are fixed, made-up bytes that no audio demuxer should accept.
  for (int i = 0; i < 20000; ++i) noise.push_back(static_cast<char>((i * 7919) >> 3));
  WriteFile(tmp_.file("noise.wma"), noise);
  struct Case {
    std::string path;
    AudioError error;
  } cases[] = {
      {tmp_.file("list.m3u8"), AudioError::FileForm},
      {tmp_.file("list.ffconcat"), AudioError::FileForm},
      {tmp_.file("empty.mp3"), AudioError::FileForm},
      {tmp_.file("text.ogg"), AudioError::FileForm},
      {tmp_.file("noise.wma"), AudioError::FileForm},
      {tmp_.file("missing.mp3"), AudioError::FileOpen},
      {tmp_.path(), AudioError::FileOpen},
  };
  // Each bad path must fail through the WMA entry point as well as the general one.
  for (const Case& c : cases) {
    EXPECT_EQ(engine_.StreamCreateFile(c.path.c_str(), 0), 0u) << c.path;
    EXPECT_EQ(engine_.ErrorGetCode(), Code(c.error)) << c.path;
    EXPECT_EQ(engine_.WmaStreamCreateFile(c.path.c_str(), 0), 0u) << c.path;
  }
  // real.wav itself opens, so the failures above come from the lists and not from the file they
  // name.
  EXPECT_NE(engine_.StreamCreateFile(real.c_str(), 0), 0u);
}

// file, ftp, a bare path, an empty string and an unknown scheme are all refused with a network
// error.
TEST_F(StreamTest, AddressesMustBeWebAddresses) {
  for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/a.mp3", "/tmp/a.mp3", "", "httpx://a"}) {
    EXPECT_EQ(engine_.StreamCreateUrl(url, 0x400000), 0u) << url;
    EXPECT_EQ(engine_.ErrorGetCode(), Code(AudioError::Network)) << url;
  }
  EXPECT_EQ(engine_.StreamCreateUrl(nullptr, 0), 0u);
}
