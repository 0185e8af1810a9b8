// Reaps the children whose owners went first (and those started by callers
// that never wanted their end). One thread per copy of this library, started
// with the first such child and joined when the library's statics go at exit;
// children still running then are left to the system, never killed.
#pragma once

namespace mirvanel {

class ChildReaper {
public:
  // Takes pidfd (a child's, see ChildProcess) and reaps that child when it ends.
  static void Adopt(int pidfd);
};

}  // namespace mirvanel
