#include "engine/UnendedJobs.h"

#include <mutex>
#include <vector>

namespace mirvanel {

namespace {

struct Kept {
  std::mutex mutex;
  std::vector<std::unique_ptr<Ttransbase>> jobs;
};

// Never destroyed: a thread still running at exit keeps its job object.
Kept& TheKept() {
  static Kept* kept = new Kept;
  return *kept;
}

}  // namespace

void UnendedJobs::Keep(std::unique_ptr<Ttransbase> job) {
  if (job) {
    Kept& kept = TheKept();
    std::lock_guard lock(kept.mutex);
    kept.jobs.push_back(std::move(job));
  }
  Reap();
}

std::size_t UnendedJobs::Reap() {
  Kept& kept = TheKept();
  std::vector<std::unique_ptr<Ttransbase>> ended;
  std::size_t running = 0;
  {
    std::lock_guard lock(kept.mutex);
    for (auto it = kept.jobs.begin(); it != kept.jobs.end();) {
      if ((*it)->Finished()) {
        ended.push_back(std::move(*it));
        it = kept.jobs.erase(it);
      } else {
        ++it;
      }
    }
    running = kept.jobs.size();
  }
  // Outside the lock: an ended job's thread has only its last return left.
  for (auto& job : ended) job->Join();
  return running;
}

}  // namespace mirvanel
