// Plays through a QAudioSink. The sink lives in a thread of its own with an
// event loop and pulls from a small buffer that the channel's thread fills.
#pragma once

#include <condition_variable>
#include <functional>
#include <deque>
#include <mutex>

#include "platform/audio/AudioOutput.h"

class QAudioSink;
class QIODevice;
class QObject;
class QThread;

namespace mirvanel {

class QtAudioOutput final : public AudioOutput {
public:
  QtAudioOutput() = default;
  ~QtAudioOutput() override;
  QtAudioOutput(const QtAudioOutput&) = delete;
  QtAudioOutput& operator=(const QtAudioOutput&) = delete;

  bool start(uint32_t rate, int channels);
  bool write(const int16_t* samples, size_t frames) override;
  int64_t pendingFrames() override;
  void pause() override;
  void resume() override;
  void flush() override;

  // Called by the sink's thread.
  int64_t take(char* data, int64_t max);

private:
  void inSinkThread(const std::function<void()>& job);

  QThread* thread_ = nullptr;
  QObject* context_ = nullptr;
  QAudioSink* sink_ = nullptr;
  QIODevice* device_ = nullptr;
  size_t bytesPerFrame_ = 4;
  size_t capacity_ = 0;
  std::mutex mutex_;
  std::condition_variable room_;
  std::deque<char> buffer_;
};

}  // namespace mirvanel
