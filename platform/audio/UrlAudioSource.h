// A web address (http or https only), downloaded by a thread of its own into
// an unnamed temporary file while the channel reads what has arrived. Reads
// past the arrived bytes answer "not yet", so the channel stalls rather than
// ends; the stream ends when the download has ended.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "platform/audio/AudioSource.h"

namespace mirvanel {

namespace httpmedia {
class THTTPSend2;
}

class UrlAudioSource : public AudioSource {
public:
  static bool IsSupported(const std::string& url);

  explicit UrlAudioSource(std::string url) : url_(std::move(url)) {}
  ~UrlAudioSource() override;
  UrlAudioSource(const UrlAudioSource&) = delete;
  UrlAudioSource& operator=(const UrlAudioSource&) = delete;

  bool open() override;
  int64_t read(void* buffer, size_t count) override;
  bool seek(int64_t offset) override;
  int64_t size() override { return total_; }
  int64_t downloaded() override { return downloaded_; }
  void close() override;
  AudioError failure() override;

private:
  void download();
  bool received(const char* data, size_t size);
  void abortDownload();

  const std::string url_;
  int fd_ = -1;
  int64_t position_ = 0;
  std::thread thread_;
  std::atomic<int64_t> total_{-1};
  std::atomic<int64_t> downloaded_{0};
  std::atomic<bool> finished_{false};
  std::atomic<bool> failed_{false};
  std::atomic<bool> cancel_{false};
  std::atomic<bool> answered_{false};  // the server sent a status line
  std::mutex clientMutex_;
  httpmedia::THTTPSend2* client_ = nullptr;  // the running request, for abortDownload
};

}  // namespace mirvanel
