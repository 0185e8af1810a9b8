#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/audio/AudioLibrary.h"
#include "plugin/media/core/PlayStreamFile.h"
#include "plugin/media/core/Tuserplaydown.h"
#include "tests/media/SeedItem.h"

using namespace mirvanel;
using namespace mirvanel::fennimo;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

std::string Bytes(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + i / 977) & 0xFF);
  return s;
}

void WaitFinished(const Tuserplaydown& d) {
  for (int i = 0; i < 2000 && !d.Finished(); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(d.Finished());
}

long Ms(Clock::time_point since) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

}  // namespace

TEST(MediaDownload, FetchesTheTailFirstOnlyWhenAskedThenTheWholeFile) {
  struct Case {
    std::size_t size;
    bool tailFirst;
    bool tailFetched;
    std::int64_t tailStart;
  } cases[] = {
      {300000, true, true, 250000},  // an Ogg: its length is read at its end
      {300000, false, false, 0},     // an MP3
      {30000, true, true, 0},        // shorter than the tail: the range is the whole file
  };
  for (const Case& c : cases) {
    test::TempDir tmp;
    std::string bytes = Bytes(c.size);
    test::SeedItem item("song", bytes, 3);
    Tuserplaydown d(item.address(), item.size(), tmp.file("__streamtemp__"));
    ASSERT_TRUE(d.Opened());
    d.SetTailFirst(c.tailFirst);
    d.Start();
    WaitFinished(d);
    EXPECT_EQ(d.TailFetched(), c.tailFetched) << c.size;
    if (c.tailFetched) {
      EXPECT_EQ(d.TailStart(), c.tailStart) << c.size;
    }
    EXPECT_EQ(d.Downloaded(), item.size());
    EXPECT_TRUE(d.Ready());
    EXPECT_EQ(test::ReadFile(tmp.file("__streamtemp__")), bytes);
  }
}

TEST(MediaDownload, OnlyGoodAnswersCount) {
  test::TempDir tmp;
  test::BlogParts blog;
  std::string bytes = Bytes(120000);
  std::string stored = blog.Put("whole.ogg", bytes);
  std::string missing = blog.Page("/gone", std::string(5000, 'e'), 404);

  // An error page's length and body are not the file's.
  {
    Tuserplaydown d(missing, 777, tmp.file("a"));
    d.Start();
    WaitFinished(d);
    EXPECT_EQ(d.Size(), 777);
    EXPECT_EQ(d.Downloaded(), 0);
    EXPECT_FALSE(d.TailFetched());
  }
  // A server that answers a range with the whole file: the tail is not taken
  // for the tail, the file still arrives.
  {
    Tuserplaydown d(blog.IgnoringRanges(stored), 120000, tmp.file("b"));
    d.Start();
    WaitFinished(d);
    EXPECT_FALSE(d.TailFetched());
    EXPECT_EQ(d.Downloaded(), 120000);
    EXPECT_EQ(test::ReadFile(tmp.file("b")), bytes);
  }
  // The HEAD's length replaces the host's figure.
  {
    Tuserplaydown d(stored, 1000, tmp.file("c"));
    d.Start();
    WaitFinished(d);
    EXPECT_EQ(d.Size(), 120000);
    EXPECT_TRUE(d.TailFetched());
    EXPECT_EQ(d.TailStart(), 70000);
  }
}

TEST(MediaDownload, ReadsWaitForMissingBytesWithoutTakingThemForTheEnd) {
  test::TempDir tmp;
  std::string bytes = Bytes(200000);
  test::SeedItem item("song.mp3", bytes, 4, 2);  // the third part never answers
  auto d = std::make_shared<Tuserplaydown>(item.address(), item.size(), tmp.file("t"));
  d->SetTailFirst(false);
  d->Start();
  PlayStreamFile file(d, tmp.file("t"));
  ASSERT_TRUE(file.Opened());
  void* user = &file;
  EXPECT_EQ(StreamFileProc(kAudioFileLength, 0, nullptr, user), 200000);

  char buffer[4096];
  EXPECT_EQ(StreamFileProc(kAudioFileRead, sizeof buffer, buffer, user), 4096);
  EXPECT_EQ(std::string(buffer, 4096), bytes.substr(0, 4096));

  // Near the end, with no tail fetched: no zero fill, no end, but "not yet".
  EXPECT_EQ(StreamFileProc(kAudioFileSeek, 200000 - 100, nullptr, user), 1);
  Clock::time_point asked = Clock::now();
  EXPECT_EQ(StreamFileProc(kAudioFileRead, sizeof buffer, buffer, user), -1);
  EXPECT_GE(Ms(asked), PlayStreamFile::kReadWaitMs - 50);

  // A stop breaks the wait at once; afterwards every read is the end.
  EXPECT_EQ(StreamFileProc(kAudioFileSeek, 150000, nullptr, user), 1);
  std::thread stopper([&] {
    std::this_thread::sleep_for(200ms);
    file.Cancel();
  });
  asked = Clock::now();
  EXPECT_EQ(StreamFileProc(kAudioFileRead, sizeof buffer, buffer, user), 0);
  EXPECT_LT(Ms(asked), 1500);
  stopper.join();
  EXPECT_EQ(StreamFileProc(kAudioFileLength, 0, nullptr, user), -1);
  EXPECT_EQ(StreamFileProc(kAudioFileSeek, -1, nullptr, user), 0);
  EXPECT_EQ(StreamFileProc(kAudioFileClose, 0, nullptr, user), 0);

  // The download's own stop does not wait for the stalled part either.
  asked = Clock::now();
  d->Abort();
  d->WaitFor();
  EXPECT_LT(Ms(asked), 1000);
  EXPECT_TRUE(d->Finished());
}

TEST(MediaDownload, ReadsEndWhereAFinishedDownloadEnded) {
  test::TempDir tmp;
  test::BlogParts blog;
  // The host says 100000 bytes; 60000 exist. Reads stop where the file does.
  std::string url = blog.Page("/short", Bytes(60000));
  auto d = std::make_shared<Tuserplaydown>(url, 100000, tmp.file("s"));
  d->SetTailFirst(false);
  PlayStreamFile file(d, tmp.file("s"));
  d->Start();
  WaitFinished(*d);
  char buffer[8192];
  EXPECT_EQ(file.Seek(55000), true);
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 5000);
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 0);
}
