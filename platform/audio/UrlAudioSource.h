// A web address (http or https only), downloaded by its own thread while the
// channel reads what has arrived.
#pragma once

#include <string>

#include "platform/audio/AudioSource.h"

namespace mirvanel {

class UrlAudioSource : public AudioSource {
public:
  static bool IsSupported(const std::string& url);

  explicit UrlAudioSource(std::string url) : url_(std::move(url)) {}

  bool open() override { return false; }
  int64_t read(void*, size_t) override { return kFailed; }
  bool seek(int64_t) override { return false; }
  int64_t size() override { return -1; }

private:
  std::string url_;
};

}  // namespace mirvanel
