// A program we start without a shell and without waiting for it. A pidfd
// turns readable when it ends, so an owner with an event loop learns its end
// without polling; where the kernel gives none (before 5.3, a sandbox, no
// descriptor left) the child is kept by its pid and its owner polls Reap. An
// owner that goes first hands it to ChildReaper, so it keeps running and never
// stays behind as a zombie.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace mirvanel {

class ChildProcess {
public:
  ChildProcess() = default;
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  // arguments[0] is the program: looked up in PATH when searchPath, else a
  // path. folder, when not empty, is its working folder. It gets a session of
  // its own (our end or our terminal's hang-up never reaches it), default
  // signal handling and none of our descriptors beyond 0, 1 and 2.
  static ChildProcess Start(const std::vector<std::string>& arguments, const std::string& folder, bool searchPath);

  bool started() const { return pid_ > 0; }
  // Why it did not start (an errno value: ENOENT for no such program or folder).
  int error() const { return error_; }
  pid_t pid() const { return pid_; }
  // Readable once the program has ended; -1 once reaped, when not started, or
  // when it started without one (then only Reap tells its end).
  int endHandle() const { return pidfd_; }
  // Once the program has ended: reaps it and gives its wait status, once.
  std::optional<int> Reap();

private:
  void Leave();

  pid_t pid_ = -1;
  int pidfd_ = -1;
  bool reaped_ = false;
  int error_ = 0;
};

}  // namespace mirvanel
