// The library object: handle tables, per-thread error codes, the choice of
// output. The shared library holds one; tests make their own with an
// injected output and a short time limit.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>

#include "platform/audio/AudioChannel.h"
#include "platform/audio/AudioLibrary.h"
#include "platform/audio/AudioOutputFactory.h"

namespace mirvanel {

class AudioEngine final : public AudioLibrary {
public:
  // How long stream creation waits for the source's length and first data,
  // and a seek for its data.
  static constexpr std::chrono::milliseconds kDefaultTimeLimit{15000};

  // defaultOutputs: used when no factory is injected; nullptr = no device.
  explicit AudioEngine(AudioOutputFactory* defaultOutputs,
                       std::chrono::milliseconds timeLimit = kDefaultTimeLimit);
  ~AudioEngine();
  AudioEngine(const AudioEngine&) = delete;
  AudioEngine& operator=(const AudioEngine&) = delete;

  uint32_t GetVersion() noexcept override;
  int ErrorGetCode() noexcept override;
  bool Init(int device, uint32_t freq) noexcept override;
  bool Free() noexcept override;
  void SetOutputFactory(AudioOutputFactory* factory) noexcept override;

  AudioHandle StreamCreateFile(const char* path, uint32_t flags) noexcept override;
  AudioHandle WmaStreamCreateFile(const char* path, uint32_t flags) noexcept override;
  AudioHandle StreamCreateFileUser(AudioFileProc proc, void* user, uint32_t flags) noexcept override;
  AudioHandle StreamCreateUrl(const char* url, uint32_t flags) noexcept override;
  bool StreamFree(AudioHandle channel) noexcept override;

  int ChannelIsActive(AudioHandle channel) noexcept override;
  bool StreamPlay(AudioHandle channel, bool flush, uint32_t flags) noexcept override;
  bool ChannelPause(AudioHandle channel) noexcept override;
  bool ChannelResume(AudioHandle channel) noexcept override;
  bool ChannelStop(AudioHandle channel) noexcept override;
  bool ChannelSetAttributes(AudioHandle channel, int freq, int volume, int pan) noexcept override;

  int64_t StreamGetLength(AudioHandle channel) noexcept override;
  int64_t ChannelGetPosition(AudioHandle channel) noexcept override;
  bool ChannelSetPosition(AudioHandle channel, int64_t bytes) noexcept override;
  double ChannelBytes2Seconds(AudioHandle channel, int64_t bytes) noexcept override;
  int64_t ChannelSeconds2Bytes(AudioHandle channel, double seconds) noexcept override;
  int64_t StreamGetFilePosition(AudioHandle channel, int mode) noexcept override;

  AudioHandle ChannelSetFX(AudioHandle channel, int type) noexcept override;
  bool FXGetParameters(AudioHandle fx, AudioEqParams* params) noexcept override;
  bool FXSetParameters(AudioHandle fx, const AudioEqParams* params) noexcept override;
  int32_t ChannelGetData(AudioHandle channel, void* buffer, uint32_t request) noexcept override;

private:
  struct Effect {
    std::weak_ptr<AudioChannel> channel;
    int index;
  };

  AudioHandle addStream(std::unique_ptr<AudioSource> source);
  AudioHandle newHandle();  // under mutex_
  std::shared_ptr<AudioChannel> find(AudioHandle handle);
  std::shared_ptr<AudioChannel> findEffect(AudioHandle fx, int* index);

  const std::chrono::milliseconds timeLimit_;
  std::mutex mutex_;
  AudioOutputFactory* defaultOutputs_;
  AudioOutputFactory* injectedOutputs_ = nullptr;
  AudioOutputFactory* outputs_ = nullptr;  // chosen by Init
  int users_ = 0;                          // Inits not yet matched by a Free
  uint32_t lastHandle_ = 0;
  std::map<AudioHandle, std::shared_ptr<AudioChannel>> channels_;
  std::map<AudioHandle, Effect> effects_;
};

}  // namespace mirvanel
