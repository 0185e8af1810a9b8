/*
 * Starts a program with posix_spawn and keeps its pid and, when the kernel gives one, a pidfd. The
 * owner calls Reap to collect the end. A moved-from object gives up both, and an object destroyed
 * or assigned over while its child is unreaped hands them to ChildReaper.
 */
#include "platform/ChildProcess.h"

#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/ChildReaper.h"

extern char** environ;

namespace mirvanel {

namespace {

// Rebuilds a waitpid-style status from waitid's siginfo: an exit code goes in the high byte, a
// signal number in the low one, so WIFEXITED and WEXITSTATUS work on the result.
int WaitStatus(const siginfo_t& info) {
  if (info.si_code == CLD_EXITED) return W_EXITCODE(info.si_status, 0);
  return W_EXITCODE(0, info.si_status);
}

}  // namespace

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      pidfd_(std::exchange(other.pidfd_, -1)),
      reaped_(other.reaped_),
      error_(other.error_) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    // The child held before is handed to ChildReaper before its pid and pidfd are overwritten.
    Leave();
    pid_ = std::exchange(other.pid_, -1);
    pidfd_ = std::exchange(other.pidfd_, -1);
    reaped_ = other.reaped_;
    error_ = other.error_;
  }
  return *this;
}

ChildProcess::~ChildProcess() { Leave(); }

void ChildProcess::Leave() {
  if (started() && !reaped_) ChildReaper::Adopt(pid_, std::exchange(pidfd_, -1));
}

ChildProcess ChildProcess::Start(const std::vector<std::string>& arguments, const std::string& folder,
                                 bool searchPath) {
  ChildProcess child;
  child.error_ = EINVAL;
  if (arguments.empty()) return child;
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // A browser that lives on must not hold our sockets and files open.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  // An empty mask and default handling of every signal, so what our threads block or catch does
  // not carry over to the child.
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  const int rc = searchPath ? posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ)
                            : posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    child.error_ = rc;
    return child;
  }
  child.pid_ = pid;
  child.error_ = 0;
  // glibc 2.36 declares pidfd_open without C linkage: call the kernel directly.
  // Without one (ENOSYS, EMFILE) the pid serves: until reaped it is not reused.
  child.pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  return child;
}

std::optional<int> ChildProcess::Reap() {
  if (!started() || reaped_) return std::nullopt;
  const idtype_t by = pidfd_ >= 0 ? P_PIDFD : P_PID;
  const id_t id = pidfd_ >= 0 ? static_cast<id_t>(pidfd_) : static_cast<id_t>(pid_);
  siginfo_t info{};
  int rc;
  while ((rc = waitid(by, id, &info, WEXITED | WNOHANG)) < 0 && errno == EINTR) {
  }
  // With WNOHANG a child still running gives rc 0 and leaves si_pid at 0 (info was zeroed), so
  // nothing is reaped and Reap may be called again.
  if (rc == 0 && info.si_pid == 0) return std::nullopt;
  // An error such as ECHILD also counts as reaped, so a later Reap and the destructor leave the
  // child alone.
  reaped_ = true;
  if (pidfd_ >= 0) close(std::exchange(pidfd_, -1));
  // Reaped by someone else (ECHILD): its end is unknown and counts as a plain one.
  return rc == 0 ? WaitStatus(info) : 0;
}

}  // namespace mirvanel
