#include "platform/ChildReaper.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace mirvanel {

namespace {

using namespace std::chrono_literals;

std::atomic<bool> gone{false};

// How long to wait before asking again when nothing can tell us of an end:
// a pid-only child, or a poll that fails for want of memory or descriptors.
constexpr std::chrono::milliseconds kFirstDelay = 50ms;
constexpr std::chrono::milliseconds kLastDelay = 1s;

struct Child {
  pid_t pid;
  int pidfd;  // -1: reaped by pid
};

// True once the child is gone (its descriptor then closed).
bool Reaped(const Child& child) {
  siginfo_t info{};
  const int rc = child.pidfd >= 0 ? waitid(P_PIDFD, static_cast<id_t>(child.pidfd), &info, WEXITED | WNOHANG)
                                  : waitid(P_PID, static_cast<id_t>(child.pid), &info, WEXITED | WNOHANG);
  if ((rc == 0 && info.si_pid == 0) || (rc < 0 && errno == EINTR)) return false;
  if (child.pidfd >= 0) close(child.pidfd);
  return true;
}

class Reaper {
public:
  Reaper() : owner_(getpid()) {}

  ~Reaper() {
    gone = true;
    if (thread_.joinable()) {
      // A forked copy of this process has the object but not the thread.
      if (getpid() != owner_) {
        thread_.detach();
      } else {
        {
          std::lock_guard lock(mutex_);
          stopping_ = true;
        }
        changed_.notify_one();
        Wake();
        thread_.join();
      }
    }
    for (const Child& child : adopted_)
      if (child.pidfd >= 0) close(child.pidfd);
    if (wake_ >= 0) close(wake_);
  }

  void Adopt(pid_t pid, int pidfd) {
    std::lock_guard lock(mutex_);
    // Set only before the thread starts, so it reads wake_ without the lock.
    if (wake_ < 0) wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake_ >= 0 && !thread_.joinable()) {
      try {
        thread_ = std::thread([this] { Run(); });
      } catch (const std::system_error&) {
      }
    }
    if (!thread_.joinable() && pidfd >= 0) {
      // Kept by pid for the thread a later child may start; the descriptor may
      // be what that start lacked.
      close(pidfd);
      pidfd = -1;
    }
    adopted_.push_back(Child{pid, pidfd});
    changed_.notify_one();
    Wake();
  }

private:
  void Wake() {
    const std::uint64_t one = 1;
    if (wake_ >= 0) (void)!write(wake_, &one, sizeof one);
  }

  void Run() {
    std::vector<Child> watched;
    std::vector<pollfd> polled;
    auto delay = kFirstDelay;
    for (;;) {
      {
        std::lock_guard lock(mutex_);
        if (stopping_) break;
        // A new child may end at once.
        if (!adopted_.empty()) delay = kFirstDelay;
        watched.insert(watched.end(), adopted_.begin(), adopted_.end());
        adopted_.clear();
      }
      polled.assign(1, pollfd{wake_, POLLIN, 0});
      bool byPid = false;
      for (const Child& child : watched) {
        if (child.pidfd >= 0) polled.push_back(pollfd{child.pidfd, POLLIN, 0});
        byPid = byPid || child.pidfd < 0;
      }
      const int ready = poll(polled.data(), polled.size(), byPid ? static_cast<int>(delay.count()) : -1);
      if (ready < 0 && errno == EINTR) continue;
      // Out of memory, or more descriptors than we may hold (EINVAL): every
      // child is asked instead, and poll tried again later, not at once.
      const bool failed = ready < 0;
      if (!failed && polled[0].revents) {
        std::uint64_t count = 0;
        (void)!read(wake_, &count, sizeof count);
      }
      std::vector<Child> still;
      std::size_t next = 1;
      for (const Child& child : watched) {
        const bool ask = failed || child.pidfd < 0 || polled[next].revents;
        if (child.pidfd >= 0) ++next;
        if (!ask || !Reaped(child)) still.push_back(child);
      }
      watched.swap(still);
      if (failed) {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, delay, [this] { return stopping_ || !adopted_.empty(); });
      }
      if (failed || ready == 0) delay = std::min(delay * 2, kLastDelay);
    }
    // Children still running are left to the system once we exit.
    for (const Child& child : watched)
      if (child.pidfd >= 0) close(child.pidfd);
  }

  std::mutex mutex_;
  std::condition_variable changed_;  // a child adopted, or stopping
  std::vector<Child> adopted_;       // handed over, not yet watched by the thread
  bool stopping_ = false;
  int wake_ = -1;
  const pid_t owner_;
  std::thread thread_;
};

}  // namespace

void ChildReaper::Adopt(pid_t pid, int pidfd) {
  // Statics already gone: we are exiting and the system takes the child.
  if (pid <= 0 || gone) {
    if (pidfd >= 0) close(pidfd);
    return;
  }
  static Reaper reaper;
  reaper.Adopt(pid, pidfd);
}

}  // namespace mirvanel
