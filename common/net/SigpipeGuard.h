// TLS writes go through write(2), which raises SIGPIPE when the peer has gone.
// A library cannot ignore the signal for the whole process (the host and
// plug-ins share it), so the writing thread holds it back while it writes and
// discards what came meanwhile.
#pragma once

#include <pthread.h>
#include <signal.h>

#include <ctime>

namespace mirvanel::net {

class SigpipeGuard {
public:
  SigpipeGuard() {
    sigset_t pipe = PipeSet();
    sigpending(&pendingBefore_);
    pthread_sigmask(SIG_BLOCK, &pipe, &old_);
  }
  ~SigpipeGuard() {
    // A SIGPIPE that was pending before belongs to someone else: leave it.
    if (!sigismember(&pendingBefore_, SIGPIPE)) {
      sigset_t pipe = PipeSet();
      timespec zero{0, 0};
      while (sigtimedwait(&pipe, nullptr, &zero) > 0) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  SigpipeGuard(const SigpipeGuard&) = delete;
  SigpipeGuard& operator=(const SigpipeGuard&) = delete;

private:
  static sigset_t PipeSet() {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    return pipe;
  }
  sigset_t old_, pendingBefore_;
};

}  // namespace mirvanel::net
