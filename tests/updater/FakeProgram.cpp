// Stands in for the program in the launcher test. With FAKE_LAUNCHER set it
// starts the launcher the way the program does before closing, notes whether
// the pending file named by FAKE_WATCH is still waiting when it is about to
// exit, and exits. Started again (by the launcher) it writes its arguments to
// FAKE_RECORD. FAKE_DETACH starts the launcher through a middleman.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

void WriteAtomically(const std::string& path, const std::string& text) {
  std::string temp = path + ".tmp";
  std::ofstream(temp) << text;
  std::rename(temp.c_str(), path.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const char* launcher = std::getenv("FAKE_LAUNCHER");
  const char* record = std::getenv("FAKE_RECORD");
  if (!record) return 2;
  if (!launcher) {
    std::string args;
    for (int i = 1; i < argc; ++i) args += std::string(argv[i]) + "\n";
    WriteAtomically(record, args);
    return 0;
  }
  std::string launcherPath = launcher;
  unsetenv("FAKE_LAUNCHER");
  std::vector<char*> av{launcherPath.data()};
  for (int i = 0; i < argc; ++i) av.push_back(argv[i]);
  av.push_back(nullptr);
  pid_t pid = 0;
  if (std::getenv("FAKE_DETACH")) {
    // Started through a short-lived middleman, the launcher is not our child.
    pid_t middle = fork();
    if (middle == 0) _exit(posix_spawn(&pid, launcherPath.c_str(), nullptr, nullptr, av.data(), environ) == 0 ? 0 : 3);
    int status = 0;
    if (middle < 0 || waitpid(middle, &status, 0) != middle || WEXITSTATUS(status) != 0) return 3;
  } else if (posix_spawn(&pid, launcherPath.c_str(), nullptr, nullptr, av.data(), environ) != 0) {
    return 3;
  }
  // Closing takes a while; the launcher must not touch anything before we are gone.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  const char* watch = std::getenv("FAKE_WATCH");
  WriteAtomically(std::string(record) + ".closing", watch && access(watch, F_OK) == 0 ? "waiting" : "gone");
  return 0;
}
