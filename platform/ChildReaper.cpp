#include "platform/ChildReaper.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace mirvanel {

namespace {

std::atomic<bool> gone{false};

class Reaper {
public:
  Reaper() : wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), owner_(getpid()) {}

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
        Wake();
        thread_.join();
      }
    }
    for (int fd : adopted_) close(fd);
    if (wake_ >= 0) close(wake_);
  }

  void Adopt(int pidfd) {
    std::lock_guard lock(mutex_);
    if (wake_ < 0) {
      // Nothing could wake the thread: at worst a zombie until we exit.
      close(pidfd);
      return;
    }
    if (!thread_.joinable()) {
      try {
        thread_ = std::thread([this] { Run(); });
      } catch (const std::system_error&) {
        close(pidfd);
        return;
      }
    }
    adopted_.push_back(pidfd);
    Wake();
  }

private:
  void Wake() {
    const std::uint64_t one = 1;
    (void)!write(wake_, &one, sizeof one);
  }

  void Run() {
    std::vector<int> watched;
    std::vector<pollfd> polled;
    for (;;) {
      {
        std::lock_guard lock(mutex_);
        if (stopping_) break;
        watched.insert(watched.end(), adopted_.begin(), adopted_.end());
        adopted_.clear();
      }
      polled.assign(1, pollfd{wake_, POLLIN, 0});
      for (int fd : watched) polled.push_back(pollfd{fd, POLLIN, 0});
      if (poll(polled.data(), polled.size(), -1) < 0) continue;  // EINTR
      if (polled[0].revents) {
        std::uint64_t count = 0;
        (void)!read(wake_, &count, sizeof count);
      }
      std::vector<int> still;
      for (std::size_t i = 1; i < polled.size(); ++i) {
        const int fd = polled[i].fd;
        if (!polled[i].revents) {
          still.push_back(fd);
          continue;
        }
        siginfo_t info{};
        const int rc = waitid(P_PIDFD, fd, &info, WEXITED | WNOHANG);
        if (rc == 0 && info.si_pid == 0) {
          still.push_back(fd);
        } else if (rc < 0 && errno == EINTR) {
          still.push_back(fd);
        } else {
          close(fd);
        }
      }
      watched.swap(still);
    }
    // Children still running are left to the system once we exit.
    for (int fd : watched) close(fd);
  }

  std::mutex mutex_;
  std::vector<int> adopted_;  // handed over, not yet watched by the thread
  bool stopping_ = false;
  const int wake_;
  const pid_t owner_;
  std::thread thread_;
};

}  // namespace

void ChildReaper::Adopt(int pidfd) {
  if (pidfd < 0) return;
  // Statics already gone: we are exiting and the system takes the child.
  if (gone) {
    close(pidfd);
    return;
  }
  static Reaper reaper;
  reaper.Adopt(pidfd);
}

}  // namespace mirvanel
