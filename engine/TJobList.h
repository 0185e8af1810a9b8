// Owns every transfer job and joins every thread: no job frees itself.
//
// Used from the GUI thread. It never joins a job that is still running while
// the caller waits (such a job may be blocked sending a message to the very
// thread that would wait): a running job that is removed is cancelled and
// kept until Reap finds it finished. Only Shutdown joins running jobs, after
// the windows' message targets have been closed, so no job can be waiting on
// them.
#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/Ttransbase.h"

namespace mirvanel {

class TJobList {
public:
  TJobList() = default;
  // Shutdown(false).
  ~TJobList();
  TJobList(const TJobList&) = delete;
  TJobList& operator=(const TJobList&) = delete;

  // Takes the job over (started or not yet); returns it for the caller to set
  // up and start.
  template <class T>
  T* Add(std::unique_ptr<T> job) {
    T* raw = job.get();
    AddJob(std::unique_ptr<Ttransbase>(std::move(job)));
    return raw;
  }

  // Frees a finished job at once; a running one is cancelled (hard) and freed
  // by a later Reap. Unknown jobs are ignored.
  void Remove(Ttransbase* job);
  // Joins and frees every job that was removed and has since finished, and
  // every finished job that asked for its row to go (AutoRemove). Returns the
  // jobs freed, for the view to drop their rows; the pointers are no longer
  // valid to use, only to compare.
  std::vector<const Ttransbase*> Reap();

  // Jobs not removed, in the order they were added.
  std::vector<Ttransbase*> Jobs() const;
  bool Contains(const Ttransbase* job) const;
  // Jobs not removed that have not finished (started or waiting to start).
  std::size_t RunningCount() const;

  // A job whose thread has started and not yet finished, removed ones too.
  bool AnyThreadRunning() const;

  void CancelAll(bool soft);
  // Takes out every job whose thread has started and not yet ended, removed
  // ones too, for an owner that can wait no longer; the rest stay.
  std::vector<std::unique_ptr<Ttransbase>> TakeUnended();
  // Cancels every job (hard unless soft) and joins every thread. Close the
  // message targets the jobs send to before calling this.
  void Shutdown(bool soft = false);

private:
  struct Entry {
    std::unique_ptr<Ttransbase> job;
    bool removed = false;
  };
  void AddJob(std::unique_ptr<Ttransbase> job);

  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
};

}  // namespace mirvanel
