// One stream and the thread that plays it: source -> decoder -> equaliser
// bands -> spectrum tap -> volume -> output. Calls from other threads only
// post requests and read atomics; the source, decoder and output are touched
// by the channel's own thread alone.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio/AudioDecoder.h"
#include "platform/audio/AudioLibrary.h"
#include "platform/audio/AudioOutputFactory.h"
#include "platform/audio/AudioSource.h"
#include "platform/audio/PeakingFilter.h"
#include "platform/audio/SourceReader.h"
#include "platform/audio/SpectrumTap.h"

namespace mirvanel {

class AudioChannel : private SourceReader::Control {
public:
  static constexpr int kMaxEqualisers = 10;

  explicit AudioChannel(std::unique_ptr<AudioSource> source);
  ~AudioChannel();
  AudioChannel(const AudioChannel&) = delete;
  AudioChannel& operator=(const AudioChannel&) = delete;

  // Starts the thread, which opens the source (asking its length) and the
  // decoder; waits for that at most timeLimit.
  AudioError start(std::chrono::milliseconds timeLimit);
  // Ends the thread, breaking off any wait for data, and closes the source:
  // no source callback runs after this returns. Safe to call again.
  void shutdown();

  int state();
  AudioError play(AudioOutputFactory& outputs, bool restart);
  AudioError pause();
  AudioError resume();
  AudioError stop();
  void setVolume(float volume) { volume_ = volume; }

  int64_t lengthBytes() const;
  int64_t positionBytes() const { return positionFrames_ * bytesPerFrame(); }
  AudioError setPosition(int64_t bytes, std::chrono::milliseconds timeLimit);
  double bytesToSeconds(int64_t bytes) const;
  int64_t secondsToBytes(double seconds) const;
  int64_t filePosition(int mode) const;
  uint32_t rate() const { return rate_; }

  // Index of the new band, or -1 when the channel has all ten.
  int addEqualiser();
  bool equaliser(int index, AudioEqParams* params);
  AudioError setEqualiser(int index, AudioEqParams params);
  bool spectrum(float* out) { return tap_.magnitudes(out); }

private:
  static constexpr size_t kBlockFrames = 1024;

  struct Band {
    AudioEqParams params;
    PeakingFilter filter;
  };

  int64_t bytesPerFrame() const { return static_cast<int64_t>(channels_) * 2; }
  void run();
  void loop();
  bool reopen(int64_t frame);
  void process(float* block, size_t frames, std::vector<int16_t>* pcm);
  bool keepWaiting() override;
  void setStalled(bool stalled) override { stalled_ = stalled; }

  std::unique_ptr<AudioSource> source_;
  SourceReader reader_;
  std::unique_ptr<AudioDecoder> decoder_;
  std::thread thread_;
  std::mutex joinMutex_;

  // Fixed once start() has returned.
  uint32_t rate_ = 0;
  int channels_ = 0;

  std::mutex mutex_;
  std::condition_variable wake_;
  bool opening_ = true;
  AudioError openResult_ = AudioError::Unknown;
  bool cancel_ = false;
  bool shutDown_ = false;
  int state_ = kAudioStopped;
  bool ended_ = false;
  std::unique_ptr<AudioOutput> output_;
  int64_t seekRequest_ = -1;
  uint64_t seekAsked_ = 0;
  uint64_t seekDone_ = 0;
  bool seekOk_ = false;

  std::atomic<bool> stalled_{false};
  std::atomic<int64_t> positionFrames_{0};
  std::atomic<int64_t> lengthFrames_{-1};
  std::atomic<float> volume_{1.0f};

  std::mutex bandsMutex_;
  std::vector<Band> bands_;
  SpectrumTap tap_;
};

}  // namespace mirvanel
