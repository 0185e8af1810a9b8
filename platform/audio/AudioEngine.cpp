/*
 * Maps numeric handles to stream channels and equaliser effects, and keeps the last error for each
 * calling thread in tError. Init and Free are counted, and the first Init picks the output
 * factory. Each call looks up its channel under mutex_ and then works on it outside the lock
 * through a shared_ptr. So StreamFree can drop the map entry while another call still holds the
 * channel. Effects hold their channel weakly and lapse when it is freed.
 */
#include "platform/audio/AudioEngine.h"

#include <cstring>
#include <vector>

#include "platform/audio/FileAudioSource.h"
#include "platform/audio/UrlAudioSource.h"
#include "platform/audio/UserAudioSource.h"

namespace mirvanel {

namespace {

// Every public call sets this, so ErrorGetCode reports the calling thread's own last result.
thread_local AudioError tError = AudioError::Ok;

bool Fail(AudioError error) {
  tError = error;
  return false;
}

// Records error and returns true only for Ok.
bool Done(AudioError error) {
  tError = error;
  return error == AudioError::Ok;
}

}  // namespace

AudioEngine::AudioEngine(AudioOutputFactory* defaultOutputs, std::chrono::milliseconds timeLimit)
    : timeLimit_(timeLimit), defaultOutputs_(defaultOutputs) {}

AudioEngine::~AudioEngine() { Free(); }

uint32_t AudioEngine::GetVersion() noexcept {
  tError = AudioError::Ok;
  return kAudioLibraryVersion;
}

int AudioEngine::ErrorGetCode() noexcept { return static_cast<int>(tError); }

bool AudioEngine::Init(int device, uint32_t) noexcept {
  // Only device 1 or -1 is accepted; the second argument is ignored.
  if (device != 1 && device != -1) return Fail(AudioError::Device);
  std::lock_guard<std::mutex> lock(mutex_);
  // The player and the host's sounds share the library: each Init is
  // matched by its own Free, and only the last Free ends the output.
  if (outputs_) {
    ++users_;
    return Done(AudioError::Ok);
  }
  // An injected factory wins over the default one.
  AudioOutputFactory* chosen = injectedOutputs_ ? injectedOutputs_ : defaultOutputs_;
  // No silent fallback to the null output: without a device, say so.
  if (!chosen || !chosen->available()) return Fail(AudioError::Device);
  outputs_ = chosen;
  users_ = 1;
  return Done(AudioError::Ok);
}

bool AudioEngine::Free() noexcept {
  std::map<AudioHandle, std::shared_ptr<AudioChannel>> channels;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!outputs_) return Fail(AudioError::Init);
    // Only the call that brings the count to zero tears down. The channels are swapped out and
    // shut down after the lock is released.
    if (--users_ > 0) return Done(AudioError::Ok);
    outputs_ = nullptr;
    channels.swap(channels_);
    effects_.clear();
  }
  for (auto& entry : channels) entry.second->shutdown();
  return Done(AudioError::Ok);
}

void AudioEngine::SetOutputFactory(AudioOutputFactory* factory) noexcept {
  std::lock_guard<std::mutex> lock(mutex_);
  injectedOutputs_ = factory;
  tError = AudioError::Ok;
}

AudioHandle AudioEngine::newHandle() {
  do {
    ++lastHandle_;
  } while (lastHandle_ == 0 || channels_.count(lastHandle_) || effects_.count(lastHandle_));
  return lastHandle_;
}

AudioHandle AudioEngine::addStream(std::unique_ptr<AudioSource> source) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The comma expression records the error and returns handle 0.
    if (!outputs_) return Fail(AudioError::Init), 0;
  }
  auto channel = std::make_shared<AudioChannel>(std::move(source));
  // The channel opens outside the lock, which can take up to timeLimit_.
  AudioError error = channel->start(timeLimit_);
  if (error != AudioError::Ok) {
    channel->shutdown();
    return Fail(error), 0;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (!outputs_) {
    // Free ran while the stream was opening.
    channel->shutdown();
    return Fail(AudioError::Init), 0;
  }
  AudioHandle handle = newHandle();
  channels_[handle] = std::move(channel);
  tError = AudioError::Ok;
  return handle;
}

AudioHandle AudioEngine::StreamCreateFile(const char* path, uint32_t) noexcept {
  if (!path || !*path) return Fail(AudioError::FileOpen), 0;
  return addStream(std::make_unique<FileAudioSource>(path));
}

AudioHandle AudioEngine::WmaStreamCreateFile(const char* path, uint32_t flags) noexcept {
  // The decoder recognises the container by its content, not by the call.
  return StreamCreateFile(path, flags);
}

AudioHandle AudioEngine::StreamCreateFileUser(AudioFileProc proc, void* user, uint32_t) noexcept {
  if (!proc) return Fail(AudioError::IllegalParam), 0;
  return addStream(std::make_unique<UserAudioSource>(proc, user));
}

AudioHandle AudioEngine::StreamCreateUrl(const char* url, uint32_t) noexcept {
  if (!url || !UrlAudioSource::IsSupported(url)) return Fail(AudioError::Network), 0;
  return addStream(std::make_unique<UrlAudioSource>(url));
}

std::shared_ptr<AudioChannel> AudioEngine::find(AudioHandle handle) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = channels_.find(handle);
  if (it == channels_.end()) {
    // A hit does not set tError; each caller does that itself.
    tError = AudioError::Handle;
    return nullptr;
  }
  return it->second;
}

std::shared_ptr<AudioChannel> AudioEngine::findEffect(AudioHandle fx, int* index) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = effects_.find(fx);
  // A missing entry and an expired channel both give Handle.
  std::shared_ptr<AudioChannel> channel = it == effects_.end() ? nullptr : it->second.channel.lock();
  if (!channel) {
    tError = AudioError::Handle;
    return nullptr;
  }
  *index = it->second.index;
  return channel;
}

bool AudioEngine::StreamFree(AudioHandle handle) noexcept {
  std::shared_ptr<AudioChannel> channel;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = channels_.find(handle);
    if (it == channels_.end()) return Fail(AudioError::Handle);
    channel = std::move(it->second);
    channels_.erase(it);
    // Drops the effects bound to this channel so their handles die with it.
    std::erase_if(effects_, [&](const auto& e) { return e.second.channel.lock() == channel; });
  }
  // Outside the lock: the channel's thread may be inside a source callback.
  channel->shutdown();
  return Done(AudioError::Ok);
}

int AudioEngine::ChannelIsActive(AudioHandle handle) noexcept {
  auto channel = find(handle);
  if (!channel) return kAudioStopped;
  tError = AudioError::Ok;
  return channel->state();
}

bool AudioEngine::StreamPlay(AudioHandle handle, bool flush, uint32_t) noexcept {
  auto channel = find(handle);
  if (!channel) return false;
  AudioOutputFactory* outputs;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    outputs = outputs_;
  }
  if (!outputs) return Fail(AudioError::Init);
  // flush asks the channel to restart from the beginning.
  return Done(channel->play(*outputs, flush));
}

bool AudioEngine::ChannelPause(AudioHandle handle) noexcept {
  auto channel = find(handle);
  return channel && Done(channel->pause());
}

bool AudioEngine::ChannelResume(AudioHandle handle) noexcept {
  auto channel = find(handle);
  return channel && Done(channel->resume());
}

bool AudioEngine::ChannelStop(AudioHandle handle) noexcept {
  auto channel = find(handle);
  return channel && Done(channel->stop());
}

bool AudioEngine::ChannelSetAttributes(AudioHandle handle, int freq, int volume, int pan) noexcept {
  auto channel = find(handle);
  if (!channel) return false;
  // Only frequency 0 or -1 and pan 0 are accepted. Volume runs from 0 to 100, or -1 to leave it as
  // it is. Example: 50 gives 0.5.
  if ((freq != 0 && freq != -1) || pan != 0 || volume < -1 || volume > 100) return Fail(AudioError::IllegalParam);
  if (volume >= 0) channel->setVolume(static_cast<float>(volume) / 100.0f);
  return Done(AudioError::Ok);
}

int64_t AudioEngine::StreamGetLength(AudioHandle handle) noexcept {
  auto channel = find(handle);
  if (!channel) return -1;
  int64_t length = channel->lengthBytes();
  tError = length < 0 ? AudioError::NotAvailable : AudioError::Ok;
  return length;
}

int64_t AudioEngine::ChannelGetPosition(AudioHandle handle) noexcept {
  auto channel = find(handle);
  if (!channel) return -1;
  tError = AudioError::Ok;
  return channel->positionBytes();
}

bool AudioEngine::ChannelSetPosition(AudioHandle handle, int64_t bytes) noexcept {
  auto channel = find(handle);
  return channel && Done(channel->setPosition(bytes, timeLimit_));
}

double AudioEngine::ChannelBytes2Seconds(AudioHandle handle, int64_t bytes) noexcept {
  auto channel = find(handle);
  if (!channel) return -1;
  tError = AudioError::Ok;
  return channel->bytesToSeconds(bytes);
}

int64_t AudioEngine::ChannelSeconds2Bytes(AudioHandle handle, double seconds) noexcept {
  auto channel = find(handle);
  if (!channel) return -1;
  int64_t bytes = channel->secondsToBytes(seconds);
  tError = bytes < 0 ? AudioError::IllegalParam : AudioError::Ok;
  return bytes;
}

int64_t AudioEngine::StreamGetFilePosition(AudioHandle handle, int mode) noexcept {
  auto channel = find(handle);
  if (!channel) return -1;
  if (mode != kAudioFilePosDownload && mode != kAudioFilePosEnd) return Fail(AudioError::IllegalParam), -1;
  int64_t position = channel->filePosition(mode);
  tError = position < 0 ? AudioError::NotAvailable : AudioError::Ok;
  return position;
}

AudioHandle AudioEngine::ChannelSetFX(AudioHandle handle, int type) noexcept {
  auto channel = find(handle);
  if (!channel) return 0;
  if (type != kAudioFxParamEq) return Fail(AudioError::IllegalType), 0;
  int index = channel->addEqualiser();
  // Fails once the channel already has its ten bands.
  if (index < 0) return Fail(AudioError::NotAvailable), 0;
  std::lock_guard<std::mutex> lock(mutex_);
  // StreamFree may have removed the channel while its band was being added; then no effect handle
  // is issued.
  if (!channels_.count(handle)) return Fail(AudioError::Handle), 0;
  AudioHandle fx = newHandle();
  effects_[fx] = Effect{channel, index};
  tError = AudioError::Ok;
  return fx;
}

bool AudioEngine::FXGetParameters(AudioHandle fx, AudioEqParams* params) noexcept {
  int index = 0;
  auto channel = findEffect(fx, &index);
  if (!channel) return false;
  if (!params) return Fail(AudioError::IllegalParam);
  return channel->equaliser(index, params) ? Done(AudioError::Ok) : Fail(AudioError::Handle);
}

bool AudioEngine::FXSetParameters(AudioHandle fx, const AudioEqParams* params) noexcept {
  int index = 0;
  auto channel = findEffect(fx, &index);
  if (!channel) return false;
  if (!params) return Fail(AudioError::IllegalParam);
  return Done(channel->setEqualiser(index, *params));
}

int32_t AudioEngine::ChannelGetData(AudioHandle handle, void* buffer, uint32_t request) noexcept {
  auto channel = find(handle);
  if (!channel) return -1;
  if (request != kAudioDataFft1024) return Fail(AudioError::IllegalType), -1;
  if (!buffer) return Fail(AudioError::IllegalParam), -1;
  float magnitudes[SpectrumTap::kBins];
  // The tap may have nothing to give yet, which is reported as Memory.
  if (!channel->spectrum(magnitudes)) return Fail(AudioError::Memory), -1;
  std::memcpy(buffer, magnitudes, sizeof magnitudes);
  tError = AudioError::Ok;
  // Returns the number of bytes copied, kBins floats.
  return static_cast<int32_t>(sizeof magnitudes);
}

}  // namespace mirvanel
