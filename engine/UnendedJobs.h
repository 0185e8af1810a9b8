// Jobs whose owner had to go before their threads ended: a closing window
// waits for its cancelled jobs only so long. A job kept here is not waited
// for and not freed while its thread runs (a thread never frees itself, and
// the GUI thread never waits on one); it is joined and freed by a later Keep
// or Reap once its thread has ended. What is still kept when the process
// ends is left to the process's end, never waited for: a job stuck in a
// system call would hold the exit, and the next start, for ever.
#pragma once

#include <cstddef>
#include <memory>

#include "engine/Ttransbase.h"

namespace mirvanel {

class UnendedJobs {
public:
  UnendedJobs() = delete;

  // The job must already be cancelled and its targets closed, so that it
  // ends as soon as whatever holds it lets go.
  static void Keep(std::unique_ptr<Ttransbase> job);
  // Joins and frees every kept job whose thread has ended; the number still
  // running.
  static std::size_t Reap();
};

}  // namespace mirvanel
