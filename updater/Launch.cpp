// launch <program> [arguments...]
// Started by the program just before it closes for an update: waits until the
// program has ended, puts every pending ".update" file of the program folder
// in place (removing those that cannot be applied, so the program does not
// come back to the same update), and starts the program again with its
// arguments.
#include <dirent.h>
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

// The executable a process runs; the kernel marks a file that has been
// replaced since it was started "(deleted)".
std::string ExeOf(const std::string& pid) {
  char buf[PATH_MAX];
  ssize_t n = readlink(("/proc/" + pid + "/exe").c_str(), buf, sizeof buf - 1);
  if (n <= 0) return {};
  std::string exe(buf, static_cast<size_t>(n));
  const std::string deleted = " (deleted)";
  if (exe.size() > deleted.size() && exe.compare(exe.size() - deleted.size(), deleted.size(), deleted) == 0)
    exe.resize(exe.size() - deleted.size());
  return exe;
}

// Whether any process (the one that started us, or one it handed the work
// to) still runs the program's file. Exited processes have no exe link.
bool ProgramRuns(const std::string& program) {
  DIR* proc = opendir("/proc");
  if (!proc) return false;
  const std::string self = std::to_string(getpid());
  bool found = false;
  while (dirent* e = readdir(proc)) {
    std::string pid = e->d_name;
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos || pid == self) continue;
    if (ExeOf(pid) == program) {
      found = true;
      break;
    }
  }
  closedir(proc);
  return found;
}

void WaitForProgramToEnd(const std::string& program) {
  auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
  while (ProgramRuns(program)) {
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
  WaitForProgramToEnd(program);
  mirvanel::updater::ApplyPendingFiles(program.substr(0, program.find_last_of('/')), Log);

  pid_t pid = 0;
  if (posix_spawn(&pid, real, nullptr, nullptr, argv + 1, environ) != 0) {
    Log("cannot start " + program);
    return 2;
  }
  return 0;
}
