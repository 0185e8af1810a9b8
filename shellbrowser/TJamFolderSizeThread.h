// Adds up the size of a folder (or one file) on a thread of its own. Symbolic
// links are counted as entries but never followed, so a link loop cannot make
// the walk endless. The result is posted to the receiver's thread with the
// walk's serial number; the owner joins the thread (it never frees itself).
#pragma once

#include <QObject>
#include <QPointer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace mirvanel {

class TJamFolderSizeThread {
public:
  using Done = std::function<void(int serial, std::int64_t size, std::int64_t files)>;

  // done runs on receiver's thread, and only while receiver lives.
  TJamFolderSizeThread(std::string path, int serial, QObject* receiver, Done done);
  ~TJamFolderSizeThread();  // cancels and joins
  TJamFolderSizeThread(const TJamFolderSizeThread&) = delete;
  TJamFolderSizeThread& operator=(const TJamFolderSizeThread&) = delete;

  void Cancel() { cancel_ = true; }
  int Serial() const { return serial_; }

  // The walk itself, on the calling thread.
  static void Measure(const std::string& path, const std::atomic<bool>& cancel, std::int64_t& size,
                      std::int64_t& files);

private:
  std::string path_;
  int serial_;
  std::atomic<bool> cancel_{false};
  std::thread thread_;
};

}  // namespace mirvanel
