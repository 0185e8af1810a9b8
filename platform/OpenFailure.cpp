/*
 * Turns a waitpid status from xdg-open into an OpenFailure; signals and exit codes other than 1,
 * 2, 3 and 5 give kNone.
 */
#include "platform/OpenFailure.h"

#include <sys/wait.h>

namespace mirvanel {

OpenFailure XdgOpenFailure(int waitStatus) {
  if (!WIFEXITED(waitStatus)) return OpenFailure::kNone;
  switch (WEXITSTATUS(waitStatus)) {
    case 1: return OpenFailure::kNoHandler;
    case 2: return OpenFailure::kNoFile;
    case 3: return OpenFailure::kNoHandler;
    case 5: return OpenFailure::kNoAccess;
    default: return OpenFailure::kNone;
  }
}

}  // namespace mirvanel
