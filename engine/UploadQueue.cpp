/*
 * Every method takes the one mutex, so files added by the transfer view and reads by the job never
 * interleave. Items are only appended and marked, never removed, so an index stays valid for the
 * life of the queue.
 */
#include "engine/UploadQueue.h"

namespace mirvanel {

int UploadQueue::AddFiles(const std::vector<std::string>& paths) {
  std::lock_guard lock(mutex_);
  if (closed_) return 0;
  int taken = 0;
  for (const auto& path : paths) {
    if (path.empty()) continue;
    // queued_ refuses a path already queued, including a repeat within the same list.
    if (!queued_.insert(path).second) continue;
    items_.push_back({path, 0});
    ++taken;
  }
  return taken;
}

bool UploadQueue::Next(std::size_t index, Tuploadrec& item) {
  std::lock_guard lock(mutex_);
  if (closed_ || index >= items_.size()) {
    closed_ = true;
    return false;
  }
  item = items_[index];
  return true;
}

void UploadQueue::Close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
}

bool UploadQueue::Accepting() const {
  std::lock_guard lock(mutex_);
  return !closed_;
}

void UploadQueue::MarkDone(std::size_t index) {
  std::lock_guard lock(mutex_);
  if (index < items_.size()) items_[index].done = 1;
}

std::size_t UploadQueue::Size() const {
  std::lock_guard lock(mutex_);
  return items_.size();
}

std::vector<Tuploadrec> UploadQueue::Items() const {
  std::lock_guard lock(mutex_);
  return items_;
}

}  // namespace mirvanel
