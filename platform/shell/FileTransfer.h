// Copies, moves or links files into a folder on a thread of its own, with a
// progress count and cancel. It never replaces an entry unless told to; the
// caller asks the user about Conflicts() before starting. The owner keeps the
// object until finished (the destructor cancels and joins).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mirvanel {

class FileTransfer {
public:
  enum class Mode { Copy, Move, Link };

  struct Result {
    std::vector<std::string> done;    // source paths handled
    std::vector<std::string> failed;  // "path: reason"
    bool cancelled = false;
  };

  FileTransfer(Mode mode, std::vector<std::string> sources, std::string destFolder, bool replace);
  ~FileTransfer();
  FileTransfer(const FileTransfer&) = delete;
  FileTransfer& operator=(const FileTransfer&) = delete;

  // Why a source cannot go into destFolder at all (a folder into itself or its
  // own descendant, a missing source); empty when it can.
  static std::string Refusal(const std::string& source, const std::string& destFolder);
  // Sources whose name already exists in destFolder (moving onto itself excluded).
  static std::vector<std::string> Conflicts(const std::vector<std::string>& sources, const std::string& destFolder);

  // onFinished runs once on the transfer's thread.
  void start(std::function<void(const Result&)> onFinished);
  void cancel() { cancel_ = true; }
  void wait();
  bool finished() const { return finished_; }
  std::int64_t bytesDone() const { return bytesDone_; }
  std::int64_t bytesTotal() const { return bytesTotal_; }

  Result runHere();  // the whole job on the calling thread

private:
  std::string copyTree(const std::string& from, const std::string& to);
  std::string copyFile(const std::string& from, const std::string& to, std::int64_t mode);
  std::string removeTree(const std::string& path);
  std::int64_t measure(const std::string& path);

  Mode mode_;
  std::vector<std::string> sources_;
  std::string dest_;
  bool replace_;
  std::atomic<bool> cancel_{false};
  std::atomic<bool> finished_{false};
  std::atomic<std::int64_t> bytesDone_{0};
  std::atomic<std::int64_t> bytesTotal_{0};
  std::thread thread_;
};

}  // namespace mirvanel
