// Reaps the children whose owners went first (and those started by callers
// that never wanted their end). One thread per copy of this library, started
// with the first such child and joined when the library's statics go at exit;
// children still running then are left to the system, never killed.
#pragma once

#include <sys/types.h>

namespace mirvanel {

class ChildReaper {
public:
  // Takes the child pid and its pidfd (see ChildProcess), which may be -1:
  // such a child is reaped by its pid, asked now and then.
  static void Adopt(pid_t pid, int pidfd);
};

}  // namespace mirvanel
