// Starting programs without waiting for them: what a started program gets
// from us, how its end reads, and that none stays a zombie whoever goes first.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "common/FileHelpers.h"
#include "platform/ChildProcess.h"
#include "platform/OpenFailure.h"
#include "tests/foundation/WithoutPidfd.h"
#include "tests/support/FakeXdgOpen.h"
#include "tests/support/TestSupport.h"

using namespace mirvanel;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

template <typename Done>
bool WaitFor(Done done) {
  for (const auto until = Clock::now() + 20s; Clock::now() < until; std::this_thread::sleep_for(1ms))
    if (done()) return true;
  return done();
}

// No child of ours at all: every one we started has been reaped.
bool NoChildren() {
  siginfo_t info{};
  return waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) < 0 && errno == ECHILD;
}

std::string ProcStatusLine(pid_t pid, const std::string& key) {
  const std::string status = test::ReadFile("/proc/" + std::to_string(pid) + "/status");
  const std::size_t at = status.find("\n" + key + ":");
  if (at == std::string::npos) return {};
  const std::size_t from = status.find_first_not_of(" \t", at + key.size() + 2);
  return status.substr(from, status.find('\n', from) - from);
}

std::string LinkOf(pid_t pid, int fd) {
  char target[PATH_MAX] = {};
  const std::string path = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
  const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
  return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
}

// A handler's end by the pidfd, as an owner with an event loop would wait for it.
std::optional<int> WaitEnd(ChildProcess& child) {
  pollfd p{child.endHandle(), POLLIN, 0};
  if (poll(&p, 1, 20000) != 1) return std::nullopt;
  return child.Reap();
}

// Ends a process of its own (a death test's, so a lowered limit or a system
// call filter touches no other test) with what went wrong, if anything.
[[noreturn]] void ExitWith(const std::string& wrong) {
  if (!wrong.empty()) std::fprintf(stderr, "%s\n", wrong.c_str());
  std::fflush(stderr);
  _exit(wrong.empty() ? 0 : 1);
}

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The reaper watches more descriptors than the process may hold, so each poll
// fails (EINVAL); the last child, started under the limit, gets no pidfd.
std::string PollFailing() {
  constexpr int kHeld = 6;  // the limit below: low, but a started program's loader still opens its libraries
  std::vector<pid_t> pids;
  std::vector<ChildProcess> children;
  for (int i = 0; i <= kHeld; ++i) {
    children.push_back(ChildProcess::Start({"sleep", "60"}, {}, true));
    if (!children.back().started()) return "sleep did not start: errno " + std::to_string(children.back().error());
    pids.push_back(children.back().pid());
    if (i == 0) children.clear();  // the reaper's thread and descriptor exist before the limit
  }
  rlimit limit{};
  getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = kHeld;
  if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return "cannot lower the descriptor limit";
  ChildProcess late = ChildProcess::Start({"sleep", "60"}, {}, true);
  const bool lateStarted = late.started(), lateHandle = late.endHandle() >= 0;
  if (lateStarted) pids.push_back(late.pid());
  children.push_back(std::move(late));
  children.clear();

  const double cpu = CpuSeconds();
  const auto from = Clock::now();
  std::this_thread::sleep_for(1s);
  const double share = (CpuSeconds() - cpu) / std::chrono::duration<double>(Clock::now() - from).count();
  std::string wrong;
  if (share > 0.05) wrong = "the reaper spins: " + std::to_string(share * 100) + " % of a CPU";
  else if (!lateStarted) wrong = "a child without a descriptor left is not started";
  else if (lateHandle) wrong = "a descriptor beyond the limit";
  for (pid_t pid : pids) kill(pid, SIGTERM);
  if (wrong.empty() && !WaitFor(NoChildren)) wrong = "children left unreaped";
  return wrong;
}

// pidfd_open fails with ENOSYS: a child is started and reaped all the same.
std::string WithoutPidfds() {
  if (!test::BlockPidfdOpen()) return "cannot block pidfd_open";
  {
    test::FakeXdgOpen fake(5, true);
    ChildProcess child = ChildProcess::Start({"xdg-open", "x"}, {}, true);
    if (!child.started()) return "not started: errno " + std::to_string(child.error());
    if (child.endHandle() != -1) return "a pidfd after all";
    if (!WaitFor([&] { return fake.Started(); })) return "xdg-open never ran";
    if (child.Reap()) return "reaped while it runs";
    if (!fake.Release()) return "xdg-open went before its release";
    std::optional<int> status;
    if (!WaitFor([&] { return (status = child.Reap()).has_value(); })) return "its end never came";
    if (*status != W_EXITCODE(5, 0)) return "wait status " + std::to_string(*status);
    if (child.Reap()) return "reaped twice";
  }
  {
    test::FakeXdgOpen fake(0, true);
    ChildProcess child = ChildProcess::Start({"xdg-open", "x"}, {}, true);
    if (!WaitFor([&] { return fake.Started(); })) return "xdg-open never ran";
    child = ChildProcess();
    if (!fake.Release()) return "a child whose owner went was ended with it";
    if (!WaitFor([&] { return fake.Reaped(); })) return "a child whose owner went stays a zombie";
  }
  for (int i = 0; i < 20; ++i)
    if (RunProgram({"true"}, true) <= 0) return "true did not start";
  return WaitFor(NoChildren) ? "" : "children left unreaped";
}

}  // namespace

TEST(ChildProcess, OnlyXdgOpensOwnFailuresCount) {
  struct Case {
    int status;
    OpenFailure failure;
  } cases[] = {
      {W_EXITCODE(0, 0), OpenFailure::kNone},       {W_EXITCODE(1, 0), OpenFailure::kNoHandler},
      {W_EXITCODE(2, 0), OpenFailure::kNoFile},     {W_EXITCODE(3, 0), OpenFailure::kNoHandler},
      {W_EXITCODE(4, 0), OpenFailure::kNone},       {W_EXITCODE(5, 0), OpenFailure::kNoAccess},
      {W_EXITCODE(127, 0), OpenFailure::kNone},     {W_EXITCODE(0, SIGTERM), OpenFailure::kNone},
      {W_EXITCODE(0, SIGKILL), OpenFailure::kNone},
  };
  for (const Case& c : cases) EXPECT_EQ(XdgOpenFailure(c.status), c.failure) << c.status;
}

TEST(ChildProcess, StartFailuresSayWhy) {
  test::TempDir dir;
  test::WriteFile(dir.file("plain"), "#!/bin/sh\n");
  struct Case {
    std::vector<std::string> arguments;
    std::string folder;
    bool searchPath;
    int error;
  } cases[] = {
      {{dir.file("missing")}, "", false, ENOENT},
      {{"no-such-program-anywhere"}, "", true, ENOENT},
      {{"true"}, dir.file("no-such-folder"), true, ENOENT},
      {{dir.file("plain")}, "", false, EACCES},
      {{}, "", true, EINVAL},
  };
  for (const Case& c : cases) {
    const ChildProcess child = ChildProcess::Start(c.arguments, c.folder, c.searchPath);
    EXPECT_FALSE(child.started()) << c.arguments.size();
    EXPECT_EQ(child.error(), c.error) << (c.arguments.empty() ? "" : c.arguments[0]);
  }
  EXPECT_TRUE(NoChildren());
}

// A handler lives on its own terms: its argument as given, its own session,
// default signal handling, and none of our descriptors.
TEST(ChildProcess, TheProgramGetsNothingOfOursButItsArguments) {
  test::TempDir folder;
  test::FakeXdgOpen fake(4, true);
  const std::string ours = folder.file("ours");
  test::WriteFile(ours, "");
  const int inherited = open(ours.c_str(), O_RDONLY);  // no close-on-exec
  ASSERT_GE(inherited, 0);
  struct sigaction ignore{}, before{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGUSR1, &ignore, &before);
  sigset_t blocked, mask;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGUSR2);
  pthread_sigmask(SIG_BLOCK, &blocked, &mask);

  const std::string argument = "a b;$(touch x)&\"'.avi";
  ChildProcess child = ChildProcess::Start({"xdg-open", argument}, folder.path(), true);
  pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  sigaction(SIGUSR1, &before, nullptr);
  ASSERT_TRUE(child.started()) << child.error();
  ASSERT_TRUE(WaitFor([&] { return fake.Started(); }));
  EXPECT_EQ(fake.Pid(), child.pid());
  EXPECT_EQ(fake.Opened(), argument);
  char* real = realpath(folder.path().c_str(), nullptr);
  EXPECT_EQ(fake.Folder(), std::string(real ? real : ""));
  free(real);
  EXPECT_NE(access(folder.file("x").c_str(), F_OK), 0);

  const std::string stat = test::ReadFile("/proc/" + std::to_string(child.pid()) + "/stat");
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));
  std::string state;
  long parent = 0, group = 0, session = 0;
  fields >> state >> parent >> group >> session;
  EXPECT_EQ(session, child.pid());
  const unsigned long long ignored = std::strtoull(ProcStatusLine(child.pid(), "SigIgn").c_str(), nullptr, 16);
  const unsigned long long held = std::strtoull(ProcStatusLine(child.pid(), "SigBlk").c_str(), nullptr, 16);
  EXPECT_EQ((ignored >> (SIGUSR1 - 1)) & 1, 0u);
  EXPECT_EQ((held >> (SIGUSR2 - 1)) & 1, 0u);
  EXPECT_NE(LinkOf(child.pid(), inherited), ours);
  close(inherited);

  // Its end comes by the descriptor; a handler's own bad end is no failure to open.
  EXPECT_FALSE(child.Reap());
  ASSERT_TRUE(fake.Release());
  const std::optional<int> status = WaitEnd(child);
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 4);
  EXPECT_EQ(XdgOpenFailure(*status), OpenFailure::kNone);
  EXPECT_EQ(child.endHandle(), -1);
  EXPECT_TRUE(NoChildren());
}

// The owner goes while the handler runs: the handler goes on and, once it
// ends, nothing of it stays behind.
TEST(ChildProcess, AChildWhoseOwnerWentIsReapedWhenItEnds) {
  test::FakeXdgOpen fake(0, true);
  {
    ChildProcess child = ChildProcess::Start({"xdg-open", "x"}, {}, true);
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(WaitFor([&] { return fake.Started(); }));
  }
  EXPECT_TRUE(fake.Release());  // still alive: nothing ended it with its owner
  EXPECT_TRUE(WaitFor([&] { return fake.Reaped(); }));
  EXPECT_TRUE(NoChildren());
}

// Started from many threads at once (scripts and the update check run on
// their own), every program is reaped.
TEST(ChildProcess, ProgramsStartedFromManyThreadsAreAllReaped) {
  test::TempDir dir;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 10; ++i) EXPECT_GT(RunProgram({"touch", dir.file(std::to_string(t * 10 + i))}, true), 0);
    });
  for (std::thread& t : threads) t.join();
  EXPECT_TRUE(WaitFor(NoChildren));
  for (int n = 0; n < 80; ++n) EXPECT_EQ(access(dir.file(std::to_string(n)).c_str(), F_OK), 0) << n;
}

// The program exits while a handler it started still runs: the handler is
// neither killed nor waited for. Orphans come to this test (a subreaper), so
// it sees the handler's own end.
TEST(ChildProcess, AHandlerOutlivesTheProgramThatStartedIt) {
  test::FakeXdgOpen fake(3, true);
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  ChildProcess program = ChildProcess::Start({MIRVANEL_CHILD_EXIT_HELPER, "movie.avi"}, {}, false);
  ASSERT_TRUE(program.started()) << program.error();
  const std::optional<int> programEnd = WaitEnd(program);
  ASSERT_TRUE(programEnd);
  EXPECT_EQ(*programEnd, W_EXITCODE(0, 0));
  ASSERT_TRUE(WaitFor([&] { return fake.Started(); }));
  EXPECT_EQ(fake.Opened(), "movie.avi");
  EXPECT_TRUE(fake.Release());
  int status = 0;
  EXPECT_EQ(waitpid(fake.Pid(), &status, 0), fake.Pid());
  EXPECT_EQ(status, W_EXITCODE(3, 0));
  prctl(PR_SET_CHILD_SUBREAPER, 0);
  EXPECT_TRUE(NoChildren());
}

// Where the reaper's poll keeps failing it neither spins nor stops reaping.
TEST(ChildProcess, AReaperThatCannotPollBacksOffAndStillReaps) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ExitWith(PollFailing()), testing::ExitedWithCode(0), "");
}

TEST(ChildProcess, WithoutPidfdsChildrenAreStartedAndReaped) {
  if (!test::CanBlockPidfdOpen()) GTEST_SKIP() << "this system lets no process filter its system calls";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(ExitWith(WithoutPidfds()), testing::ExitedWithCode(0), "");
}
