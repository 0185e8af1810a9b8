// Copies a stored file into the player's temporary file while the audio
// library reads it through StreamFileProc: HEAD for the length, for files that
// keep their tags at the end the last 50000 bytes first, then the whole file.
// A thread of its own, started by Start and joined by Abort/WaitFor or the
// destructor; it never frees itself.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "common/httpmedia/THTTPSend2.h"

namespace mirvanel::fennimo {

class Tuserplaydown {
public:
  static constexpr std::int64_t kTailBytes = 50000;
  static constexpr std::int64_t kReadyBytes = 25000;

  // Makes the temporary file anew (empty, only ours to write); Opened() says
  // whether that worked.
  Tuserplaydown(std::string address, std::int64_t size, const std::string& tempPath);
  ~Tuserplaydown();
  Tuserplaydown(const Tuserplaydown&) = delete;
  Tuserplaydown& operator=(const Tuserplaydown&) = delete;

  void SetTailFirst(bool tailFirst) { tailFirst_ = tailFirst; }
  void Start();
  // From any thread: ends the request under way and every later one.
  void Abort();
  void WaitFor();

  bool Opened() const { return fd_ >= 0; }
  std::int64_t Size() const { return size_.load(); }
  std::int64_t Downloaded() const { return downloaded_.load(); }
  bool Ready() const { return ready_.load(); }
  bool Finished() const { return finished_.load(); }
  bool Terminated() const { return terminated_.load(); }
  // The tail counts only when all of it came in a reply that started where asked.
  bool TailFetched() const { return tailFetched_.load(); }
  std::int64_t TailStart() const { return tailStart_.load(); }

  // The Content-Length of a header list, -1 when absent or not a number.
  static std::int64_t ContentLength(const std::vector<std::string>& headers);
  // The first byte of a Content-Range header, -1 when absent.
  static std::int64_t ContentRangeStart(const std::vector<std::string>& headers);

private:
  void Execute();
  void FetchTail();
  void FetchWhole();
  bool WriteAt(const char* data, std::int64_t length, std::int64_t at);

  httpmedia::THTTPSend2 http_;
  int fd_ = -1;
  const std::string address_;
  bool tailFirst_ = true;
  std::thread thread_;

  std::atomic<std::int64_t> size_;
  std::atomic<std::int64_t> downloaded_{0};
  std::atomic<bool> ready_{false};
  std::atomic<bool> finished_{false};
  std::atomic<bool> terminated_{false};
  std::atomic<bool> tailFetched_{false};
  std::atomic<std::int64_t> tailStart_{0};
};

}  // namespace mirvanel::fennimo
