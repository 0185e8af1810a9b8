// The progress record of a transfer job: written by the job's thread, read by
// the transfer view, the progress dialog and the main window on theirs.
//
// Every field sits behind one lock, so a reader's Snapshot never mixes the
// counters of one file with the name or error of the next; a job changes
// several fields at once with Update. The lock is held only for copies.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <utility>

namespace mirvanel {

struct TtransrecData {
  std::int32_t total = 0;       // items (files) of the job; the rebuild uses steps and rows
  std::int32_t current = 0;     // item in work, from 1
  std::string itemText;         // path or name of the item, or a status text
  std::int32_t partNumber = 0;  // parts finished of the current file
  std::int64_t fileSize = 0;    // bytes of the current file
  std::int64_t bytesDone = 0;   // bytes of the current file transferred so far
  double speed = 0;             // KiB per second, updated about once a second
  std::string postId;           // index post made for the current file
  bool error = false;           // the current item failed
  std::string errorText;        // error or retry text of the current item
  std::int32_t partSize = 0;    // bytes of the part in work
  std::int32_t reserved = 0;

  // The transfer view's names for the fields it shows (error and errorText
  // keep theirs).
  std::int32_t FileCount() const noexcept { return total; }
  std::int32_t FileNumber() const noexcept { return current; }
  const std::string& CurrentPath() const noexcept { return itemText; }
  std::int64_t Size() const noexcept { return fileSize; }
  std::int64_t Transferred() const noexcept { return bytesDone; }
  double SpeedKBps() const noexcept { return speed; }
};

class Ttransrec {
public:
  Ttransrec() = default;
  Ttransrec(const Ttransrec&) = delete;
  Ttransrec& operator=(const Ttransrec&) = delete;

  // A consistent copy of every field.
  TtransrecData Snapshot() const {
    std::lock_guard lock(mutex_);
    return data_;
  }

  // Changes several fields as one step: readers see all of it or none.
  template <class F>
  void Update(F&& change) {
    std::lock_guard lock(mutex_);
    std::forward<F>(change)(data_);
  }

  void SetTotal(std::int32_t v) { Update([v](TtransrecData& d) { d.total = v; }); }
  void SetCurrent(std::int32_t v) { Update([v](TtransrecData& d) { d.current = v; }); }
  void SetItemText(std::string v) { Update([&v](TtransrecData& d) { d.itemText = std::move(v); }); }
  void SetPartNumber(std::int32_t v) { Update([v](TtransrecData& d) { d.partNumber = v; }); }
  void SetFileSize(std::int64_t v) { Update([v](TtransrecData& d) { d.fileSize = v; }); }
  void SetBytesDone(std::int64_t v) { Update([v](TtransrecData& d) { d.bytesDone = v; }); }
  void AddBytesDone(std::int64_t v) { Update([v](TtransrecData& d) { d.bytesDone += v; }); }
  void SetSpeed(double v) { Update([v](TtransrecData& d) { d.speed = v; }); }
  void SetPostId(std::string v) { Update([&v](TtransrecData& d) { d.postId = std::move(v); }); }
  void SetError(bool error, std::string text) {
    Update([&](TtransrecData& d) {
      d.error = error;
      d.errorText = std::move(text);
    });
  }
  void SetPartSize(std::int32_t v) { Update([v](TtransrecData& d) { d.partSize = v; }); }

  std::int64_t BytesDone() const {
    std::lock_guard lock(mutex_);
    return data_.bytesDone;
  }

private:
  mutable std::mutex mutex_;
  TtransrecData data_;
};

}  // namespace mirvanel
