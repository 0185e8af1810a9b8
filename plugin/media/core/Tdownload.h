// Copies a movie from the host's address into a file while a player may
// already read it: HEAD for the size, then one GET whose blocks go straight to
// the file. The window hears about it through its message target: 2025 once
// more than 5 MiB arrived (open the file), 2026 progress, 2027 done. A thread
// of its own, started by Start and joined by WaitFor or the destructor; it
// never frees itself.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "common/httpmedia/THTTPSend2.h"
#include "platform/MessageTarget.h"

namespace mirvanel::fennimo {

inline constexpr unsigned kMovieOpenMessage = 2025;
inline constexpr unsigned kMovieProgressMessage = 2026;
inline constexpr unsigned kMovieDoneMessage = 2027;
inline constexpr std::int64_t kMovieOpenBytes = 0x500000;
inline constexpr const char* kMovieTempFolder = "plug_fennimo/tmp/";

class Tdownload {
public:
  // tempFolder (with a trailing "/") is emptied at the start and holds the
  // file when savedAs is empty.
  Tdownload(std::shared_ptr<MessageTarget> target, std::string fileName, std::string address, std::string savedAs,
            std::string tempFolder);
  ~Tdownload();
  Tdownload(const Tdownload&) = delete;
  Tdownload& operator=(const Tdownload&) = delete;

  void Start();
  // From any thread: ends the request under way and every later one.
  void Abort();
  void WaitFor();

  // Set before the first message.
  const std::string& TargetPath() const { return path_; }
  std::int64_t Size() const { return size_.load(); }
  std::int64_t Received() const { return received_.load(); }
  bool Opened() const { return opened_.load(); }
  // The whole body of a 200 answer reached the file; set before 2027.
  bool Succeeded() const { return succeeded_.load(); }
  bool Terminated() const { return terminated_.load(); }

  // "name[1].ext", "name[2].ext" … in folder while the path is taken.
  static std::string GetUniqueFileName(const std::string& folder, const std::string& name);
  // Removes the regular files of folder (nothing below it, no links followed).
  static void ClearFolder(const std::string& folder);

private:
  void Execute();
  void ReceiveData(const char* data, std::int64_t length);
  void Send(unsigned message);

  httpmedia::THTTPSend2 http_;
  int fd_ = -1;
  std::string path_;
  std::chrono::steady_clock::time_point tick_;
  std::shared_ptr<MessageTarget> target_;
  const std::string address_;
  const std::string fileName_;
  std::atomic<std::int64_t> size_{0};
  std::atomic<std::int64_t> received_{0};
  std::atomic<bool> opened_{false};
  const std::string savedAs_;
  const std::string tempFolder_;
  bool accepted_ = false;
  std::atomic<bool> succeeded_{false};
  std::atomic<bool> terminated_{false};
  std::thread thread_;
};

}  // namespace mirvanel::fennimo
