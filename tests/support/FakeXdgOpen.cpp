/*
 * Puts a shell-script xdg-open in a temporary bin folder at the front of PATH and reads back what
 * each run recorded. The script writes its argument, its pwd -P and its pid into files next to it.
 * When held, it blocks reading a FIFO until Release() writes a line into it. Pid, Zombie and
 * Reaped check the recorded pid with kill and /proc.
 */
#include "tests/support/FakeXdgOpen.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace mirvanel::test {

FakeXdgOpen::FakeXdgOpen(int exitCode, bool held) {
  std::string path = bin_.path();
  // With kMissing no script is written, and PATH becomes the empty bin folder alone, so no
  // xdg-open can be found.
  if (exitCode != kMissing) {
    const std::string script = bin_.file("xdg-open");
    std::string text = "#!/bin/sh\nprintf '%s' \"$1\" > \"$0.opened\"\npwd -P > \"$0.folder\"\necho $$ > \"$0.pid\"\n";
    if (held) text += "read _ < \"$0.hold\"\n";
    text += "exit " + std::to_string(exitCode) + "\n";
    WriteFile(script, text);
    if (chmod(script.c_str(), 0755) != 0 || mkfifo((script + ".hold").c_str(), 0600) != 0)
      throw std::runtime_error("cannot make the fake xdg-open");
    // The old PATH goes after the bin folder, so the fake is found first.
    if (const char* old = std::getenv("PATH")) path += std::string(":") + old;
  }
  // path_ is declared after bin_, so PATH is restored before the folder is deleted.
  path_ = std::make_unique<ScopedEnv>("PATH", path.c_str());
}

FakeXdgOpen::~FakeXdgOpen() = default;

std::string FakeXdgOpen::Opened() const { return ReadFile(bin_.file("xdg-open.opened")); }

std::string FakeXdgOpen::Folder() const {
  std::string f = ReadFile(bin_.file("xdg-open.folder"));
  if (!f.empty() && f.back() == '\n') f.pop_back();
  return f;
}

// Before a run the pid file is missing, ReadFile gives "", and atoi turns that into 0.
pid_t FakeXdgOpen::Pid() const { return static_cast<pid_t>(std::atoi(ReadFile(bin_.file("xdg-open.pid")).c_str())); }

bool FakeXdgOpen::Release() {
  const std::string hold = bin_.file("xdg-open.hold");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    // Succeeds once the script waits in its read; fails at once while nobody does.
    const int fd = open(hold.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      const bool written = write(fd, "\n", 1) == 1;
      close(fd);
      return written;
    }
    const pid_t pid = Pid();
    // A run that has ended, or is a zombie, will never open the FIFO for reading, so waiting out
    // the 20 s would be pointless.
    if (pid > 0 && (kill(pid, 0) != 0 || Zombie())) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

bool FakeXdgOpen::Zombie() const {
  const std::string stat = ReadFile("/proc/" + std::to_string(Pid()) + "/stat");
  // The state letter sits two characters after the last ')'. rfind is used because the command
  // name inside the parentheses may itself contain ')'.
  const std::size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

bool FakeXdgOpen::Reaped() const {
  const pid_t pid = Pid();
  // A zombie still answers kill(pid, 0), so ESRCH appears only once the parent has reaped the
  // process.
  return pid > 0 && kill(pid, 0) != 0 && errno == ESRCH;
}

}  // namespace mirvanel::test
