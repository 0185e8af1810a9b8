// The files of one upload job. The transfer view may add files while the job
// runs, so the queue is shared under a lock; once the job has taken its last
// item it stops accepting, and later additions are refused (AddFiles says how
// many it took) rather than left in a queue nobody reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

namespace mirvanel {

struct Tuploadrec {
  std::string path;
  std::int32_t done = 0;  // 1 = stored
};

class UploadQueue {
public:
  // Queues every path not queued yet (paths compare byte for byte: Linux
  // file names differ in case). Returns how many it took; 0 once closed.
  int AddFiles(const std::vector<std::string>& paths);

  // The item at index, when there is one. When there is none the queue
  // closes in the same step, so no file can slip in after the last look.
  bool Next(std::size_t index, Tuploadrec& item);
  // Stops accepting (a cancelled job).
  void Close();
  bool Accepting() const;

  void MarkDone(std::size_t index);
  std::size_t Size() const;
  std::vector<Tuploadrec> Items() const;

private:
  mutable std::mutex mutex_;
  std::vector<Tuploadrec> items_;
  // The paths of items_, so a long drop is not checked against itself pair by pair.
  std::unordered_set<std::string> queued_;
  bool closed_ = false;
};

}  // namespace mirvanel
