// The movie download on its own: the messages it sends and when, the file it
// writes, failures and stopping it while it stalls.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "platform/FileIO.h"
#include "platform/OpenFailure.h"
#include "plugin/media/core/ShellExecuteErrorText.h"
#include "plugin/media/core/Tdownload.h"
#include "tests/media/PatternBytes.h"
#include "tests/media/SeedItem.h"
#include "tests/seeds/BlogParts.h"
#include "tests/support/TestSupport.h"

using namespace mirvanel;
using namespace mirvanel::fennimo;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

using test::ReadAll;
// Every case builds its payload here and later compares the written file against the same bytes,
// so any mismatch shows up as a content difference.
std::string Bytes(std::size_t n) { return test::PatternBytes(n); }

// One message as the recorder saw it: its number, the download's Received() count at the moment of
// delivery, and a steady-clock time for checking how far apart progress messages are.
struct Message {
  unsigned number;
  std::int64_t received;
  Clock::time_point at;
};

// A window stand-in: records every message with the count received by then.
struct Recorder {
  // Both the callback and Numbers lock this, so messages can be appended by the target while the
  // test thread reads them.
  std::mutex mutex;
  std::vector<Message> messages;
  // Must be set before Start: the callback dereferences it on the first message, so a null pointer
  // here would crash.
  Tdownload* download = nullptr;
  // The lambda captures this, so the target must not run it once the Recorder is gone; the
  // destructor's stop() guards that.
  std::shared_ptr<ThreadMessageTarget> target = std::make_shared<ThreadMessageTarget>(
      [this](unsigned m, WParam, LParam) -> LResult {
        std::lock_guard<std::mutex> lock(mutex);
        messages.push_back({m, download->Received(), Clock::now()});
        return 0;
      });
  // Stops the target before the members the callback touches are destroyed.
  ~Recorder() { target->stop(); }
  // Copies only the numbers under the lock, in arrival order, so the caller can fold repeats
  // without holding the mutex.
  std::vector<unsigned> Numbers() {
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<unsigned> n;
    for (const Message& m : messages) n.push_back(m.number);
    return n;
  }
};

}  // namespace

// The three sizes sit on both sides of the open threshold: 4u << 20 is 4,194,304 bytes and must
// not send the open message, while 20 MiB from the blog and 6 MiB from the seed server must.
TEST(MovieDownload, SendsOpenOnlyPastFiveMebibytesAndProgressAtMostOnceASecond) {
  test::BlogParts blog;
  struct Case {
    std::size_t size;
    bool throughSeedServer;
    std::vector<unsigned> expected;  // with 2026 repeats folded
  } cases[] = {
      {4u << 20, false, {kMovieProgressMessage, kMovieDoneMessage}},
      {20u << 20, false, {kMovieOpenMessage, kMovieProgressMessage, kMovieDoneMessage}},
      {6u << 20, true, {kMovieOpenMessage, kMovieProgressMessage, kMovieDoneMessage}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    // A fresh folder per case keeps the earlier case's movie.avi from forcing a different name.
    test::TempDir work;
    std::string bytes = Bytes(c.size);
    std::unique_ptr<test::SeedItem> seed;
    std::string address;
    if (c.throughSeedServer) {
      seed = std::make_unique<test::SeedItem>("movie.avi", bytes, 3);
      address = seed->address();
    } else {
      address = blog.Put("movie.avi", bytes);
    }
    // Declared before the download so that, in reverse destruction order, the download is
    // destroyed first and the recorder's target is stopped after it.
    Recorder r;
    Tdownload d(r.target, "movie.avi", address, "", work.path() + "/tmp/");
    // Linked before Start, because messages can arrive as soon as the download runs.
    r.download = &d;
    d.Start();
    d.WaitFor();
    std::vector<unsigned> numbers = r.Numbers();
    // std::unique folds only adjacent repeats, so a run of progress messages counts once:
    // progress, progress, progress, done becomes progress, done.
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    EXPECT_EQ(numbers, c.expected);
    EXPECT_TRUE(d.Succeeded());
    EXPECT_EQ(d.Size(), static_cast<std::int64_t>(c.size));
    EXPECT_EQ(d.TargetPath(), work.path() + "/tmp/movie.avi");
    EXPECT_EQ(ReadAll(d.TargetPath()), bytes);
    struct stat st{};
    ASSERT_EQ(::stat(d.TargetPath().c_str(), &st), 0);
    // Only the owner may read or write the downloaded file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Checked only when the open message came first, since that is the message whose received
    // count is examined.
    if (numbers.front() == kMovieOpenMessage) {
      // The block that passed the threshold, not a later one.
      EXPECT_GT(r.messages.front().received, kMovieOpenBytes);
      // The count at the open message must be past kMovieOpenBytes, but by less than 1,048,576
      // bytes.
      EXPECT_LT(r.messages.front().received, kMovieOpenBytes + (1 << 20));
    }
    // Progress while data arrives keeps a second apart; the last one is the end's.
    std::vector<Clock::time_point> progress;
    for (const Message& m : r.messages)
      if (m.number == kMovieProgressMessage) progress.push_back(m.at);
    // The bound i + 1 < size leaves out the last timestamp, which belongs to the end and may
    // follow the previous one closely. With four progress messages, only the pairs (0,1) and (1,2)
    // are checked.
    for (std::size_t i = 1; i + 1 < progress.size(); ++i) EXPECT_GE(progress[i] - progress[i - 1], 1000ms);
  }
}

TEST(MovieDownload, TakesANewNameWhileOneIsStillThere) {
  test::BlogParts blog;
  std::string address = blog.Put("clip.avi", Bytes(1000));
  test::TempDir work;
  const std::string tmp = work.path() + "/tmp/";
  // Both clip.avi, a folder, and clip[1].avi, a link, are expected to be left alone and skipped.
  // The plain file clip[2].avi is the name the download ends up with.
  std::filesystem::create_directories(tmp + "clip.avi");  // the clean-up leaves folders
  // and links, never following them.
  std::filesystem::create_symlink(work.path() + "/elsewhere", tmp + "clip[1].avi");
  ASSERT_TRUE(WriteFileAtomic(tmp + "clip[2].avi", "old"));
  Recorder r;
  Tdownload d(r.target, "clip.avi", address, "", tmp);
  r.download = &d;
  d.Start();
  d.WaitFor();
  EXPECT_EQ(d.TargetPath(), tmp + "clip[2].avi");
  EXPECT_TRUE(d.Succeeded());
  // The link's target was never created, so the clean-up and the write did not follow the link.
  EXPECT_FALSE(std::filesystem::exists(work.path() + "/elsewhere"));
  // A name with no extension that clashes with nothing is returned unchanged under the folder.
  EXPECT_EQ(Tdownload::GetUniqueFileName(tmp, "noext"), tmp + "noext");
}

TEST(MovieDownload, OnlyAWhole200AnswerCounts) {
  test::BlogParts blog;
  std::string bytes = Bytes(300000);
  struct Case {
    const char* what;
    std::function<void(testblog::TestBlog&)> fault;
  } cases[] = {
      {"404 for both", [](testblog::TestBlog& b) { b.FailNext(2, 404); }},
      {"cut short", [](testblog::TestBlog& b) { b.CutNextAfter(1000, 2); }},
  };
  // Each case puts the movie again and gets its own folder, so one case's faults and files stay
  // apart from the other's.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string address = blog.Put("m.avi", bytes);
    test::TempDir work;
    c.fault(blog.blog);
    Recorder r;
    Tdownload d(r.target, "m.avi", address, "", work.path() + "/tmp/");
    r.download = &d;
    d.Start();
    d.WaitFor();
    // Cleared after each case so that a fault left unused cannot hit the next case's requests.
    blog.blog.ClearFaults();
    EXPECT_FALSE(d.Succeeded());
    // A failure still reports through the same two messages and never sends the open message.
    EXPECT_EQ(r.Numbers(), (std::vector<unsigned>{kMovieProgressMessage, kMovieDoneMessage}));
  }
}

TEST(MovieDownload, AbortEndsAStalledRequestWithinASecond) {
  test::BlogParts blog;
  test::TempDir work;
  Recorder r;
  Tdownload d(r.target, "m.avi", blog.Stall(), "", work.path() + "/tmp/");
  r.download = &d;
  d.Start();
  // Polls for up to 200 × 10 ms = 2 s until the blog is holding the request open.
  for (int i = 0; i < 200 && blog.StalledNow() == 0; ++i) std::this_thread::sleep_for(10ms);
  // Without a stalled request, the timing below would not measure ending a stall.
  ASSERT_GT(blog.StalledNow(), 0);
  auto t0 = Clock::now();
  d.Abort();
  d.WaitFor();
  // The time runs from Abort to the end of WaitFor. Together they must take under a second, even
  // though the server never answers.
  EXPECT_LT(Clock::now() - t0, 1s);
  EXPECT_FALSE(d.Succeeded());
}

// xdg-open's end as the movie window's error box shows it.
TEST(MovieDownload, XdgOpenEndsBecomeTexts) {
  // W_EXITCODE builds a wait status as waitpid would report it, from an exit code and a
  // terminating signal.
  struct Case {
    int status;
    std::string text;
  } cases[] = {
      {W_EXITCODE(0, 0), ""},
      {W_EXITCODE(2, 0), "파일을 찾을 수 없습니다."},
      {W_EXITCODE(3, 0), "기타에러(31)"},
      {W_EXITCODE(5, 0), "접근이 허용되지 않습니다."},
      {W_EXITCODE(1, 0), "기타에러(31)"},
      {W_EXITCODE(4, 0), ""},  // the handler's own end, later
      {W_EXITCODE(0, SIGTERM), ""},
  };
  // The status is printed on failure so that the failing row can be identified.
  for (const Case& c : cases)
    EXPECT_EQ(ShellExecuteErrorText(ShellExecuteCode(XdgOpenFailure(c.status))), c.text) << c.status;
  // A missing tool gets the same text as exit codes 1 and 3.
  EXPECT_EQ(ShellExecuteErrorText(ShellExecuteCode(OpenFailure::kNoTool)), "기타에러(31)");
}
