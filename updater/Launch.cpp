// launch <program> [arguments...]
// Started by the program just before it closes for an update: waits until the
// program has ended, puts every pending ".update" file of the program folder
// in place (removing those that cannot be applied, so the program does not
// come back to the same update), and starts the program again with its
// arguments.
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "updater/PendingFiles.h"

extern char** environ;

namespace {

constexpr auto kWaitLimit = std::chrono::seconds(30);
constexpr auto kPoll = std::chrono::milliseconds(50);

void Log(const std::string& text) { std::fprintf(stderr, "launch: %s\n", text.c_str()); }

// The parent is the program to wait for only when it runs that program's file
// (it may have been replaced already: the kernel then marks it "(deleted)").
bool ParentRuns(pid_t parent, const std::string& program) {
  char buf[PATH_MAX];
  ssize_t n = readlink(("/proc/" + std::to_string(parent) + "/exe").c_str(), buf, sizeof buf - 1);
  if (n <= 0) return false;
  std::string exe(buf, static_cast<size_t>(n));
  const std::string deleted = " (deleted)";
  if (exe.size() > deleted.size() && exe.compare(exe.size() - deleted.size(), deleted.size(), deleted) == 0)
    exe.resize(exe.size() - deleted.size());
  return exe == program;
}

void WaitForParent(const std::string& program) {
  pid_t parent = getppid();
  if (parent <= 1 || !ParentRuns(parent, program)) return;
  auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
  while (getppid() == parent) {
    if (std::chrono::steady_clock::now() >= deadline) {
      Log("the program is still running; updating all the same");
      return;
    }
    std::this_thread::sleep_for(kPoll);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: launch <program> [arguments...]\n");
    return 1;
  }
  char real[PATH_MAX];
  if (!realpath(argv[1], real)) {
    Log(std::string("cannot find ") + argv[1]);
    return 1;
  }
  std::string program = real;
  WaitForParent(program);
  mirvanel::updater::ApplyPendingFiles(program.substr(0, program.find_last_of('/')), Log);

  pid_t pid = 0;
  if (posix_spawn(&pid, real, nullptr, nullptr, argv + 1, environ) != 0) {
    Log("cannot start " + program);
    return 2;
  }
  return 0;
}
