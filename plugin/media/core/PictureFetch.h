// One GET of a picture on its own thread, so the viewer's window keeps
// running. Only a 200 body is kept, and at most limit bytes of it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "common/httpmedia/THTTPSend2.h"

namespace mirvanel::fennimo {

inline constexpr std::int64_t kPictureBodyLimit = std::int64_t(256) << 20;

class PictureFetch {
public:
  // done runs once on the worker when the fetch ends, aborted or not; the
  // result is readable from then on.
  PictureFetch(std::string url, std::int64_t limit, std::function<void()> done);
  // Aborts and waits for the worker (at once after an abort).
  ~PictureFetch();
  PictureFetch(const PictureFetch&) = delete;
  PictureFetch& operator=(const PictureFetch&) = delete;

  // Safe from any thread.
  void Abort();

  bool Ok() const { return ok_; }
  const std::string& Body() const { return body_; }
  const std::string& Error() const { return error_; }

private:
  void Run();

  std::string url_;
  std::int64_t limit_;
  std::function<void()> done_;
  httpmedia::THTTPSend2 http_;
  std::atomic<bool> aborted_{false};
  // Written by the worker before done_ runs, read after it.
  bool ok_ = false;
  std::string body_;
  std::string error_;
  std::thread worker_;
};

}  // namespace mirvanel::fennimo
