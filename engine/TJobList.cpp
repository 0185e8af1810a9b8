/*
 * Owns transfer jobs under one mutex. Entries flagged removed stay listed until their thread
 * finishes, but Jobs, Contains and RunningCount no longer see them. Each Join runs after the job
 * has left the list and the lock is released.
 */
#include "engine/TJobList.h"

#include <algorithm>

namespace mirvanel {

TJobList::~TJobList() { Shutdown(false); }

void TJobList::AddJob(std::unique_ptr<Ttransbase> job) {
  if (!job) return;
  std::lock_guard lock(mutex_);
  entries_.push_back(Entry{std::move(job), false});
}

void TJobList::Remove(Ttransbase* job) {
  std::unique_ptr<Ttransbase> done;
  {
    std::lock_guard lock(mutex_);
    auto it = std::find_if(entries_.begin(), entries_.end(), [job](const Entry& e) { return e.job.get() == job; });
    if (it == entries_.end()) return;
    // A job that never started or has already finished can be freed now; a running one is
    // cancelled hard and left for Reap once it reports Finished.
    if (it->job->Finished() || !it->job->Started()) {
      done = std::move(it->job);
      entries_.erase(it);
    } else {
      it->removed = true;
      it->job->Cancel(false);
    }
  }
  // Outside the lock: a finished job's thread only has its last return left.
  if (done) done->Join();
}

// Frees finished jobs that were removed or asked for auto-removal. The returned pointers refer to
// destroyed objects and are usable only as identities.
std::vector<const Ttransbase*> TJobList::Reap() {
  std::vector<std::unique_ptr<Ttransbase>> done;
  {
    std::lock_guard lock(mutex_);
    for (auto it = entries_.begin(); it != entries_.end();) {
      if (it->job->Finished() && (it->removed || it->job->AutoRemove())) {
        done.push_back(std::move(it->job));
        it = entries_.erase(it);
      } else {
        ++it;
      }
    }
  }
  std::vector<const Ttransbase*> freed;
  for (auto& job : done) {
    job->Join();
    freed.push_back(job.get());
  }
  return freed;
}

std::vector<Ttransbase*> TJobList::Jobs() const {
  std::lock_guard lock(mutex_);
  std::vector<Ttransbase*> jobs;
  for (const auto& e : entries_)
    if (!e.removed) jobs.push_back(e.job.get());
  return jobs;
}

bool TJobList::Contains(const Ttransbase* job) const {
  std::lock_guard lock(mutex_);
  return std::any_of(entries_.begin(), entries_.end(),
                     [job](const Entry& e) { return !e.removed && e.job.get() == job; });
}

std::size_t TJobList::RunningCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) {
    return !e.removed && !e.job->Finished();
  }));
}

// Unlike RunningCount, this also counts entries flagged removed whose threads are still running.
bool TJobList::AnyThreadRunning() const {
  std::lock_guard lock(mutex_);
  return std::any_of(entries_.begin(), entries_.end(),
                     [](const Entry& e) { return e.job->Started() && !e.job->Finished(); });
}

void TJobList::CancelAll(bool soft) {
  std::lock_guard lock(mutex_);
  for (auto& e : entries_) e.job->Cancel(soft);
}

// Hands started, unfinished jobs to the caller without cancelling or joining them; the caller then
// owns them and their threads.
std::vector<std::unique_ptr<Ttransbase>> TJobList::TakeUnended() {
  std::vector<std::unique_ptr<Ttransbase>> unended;
  std::lock_guard lock(mutex_);
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->job->Started() && !it->job->Finished()) {
      unended.push_back(std::move(it->job));
      it = entries_.erase(it);
    } else {
      ++it;
    }
  }
  return unended;
}

// The list is emptied under the lock, then every job is cancelled before any is joined, so they
// wind down together rather than one after another; the destructor passes false here.
void TJobList::Shutdown(bool soft) {
  std::vector<Entry> all;
  {
    std::lock_guard lock(mutex_);
    all.swap(entries_);
  }
  for (auto& e : all) e.job->Cancel(soft);
  for (auto& e : all) e.job->Join();
  all.clear();
}

}  // namespace mirvanel
