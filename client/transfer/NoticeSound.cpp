/*
 * Play stores the newest path under the mutex and wakes Run, which takes it and plays it on the
 * worker thread through PlayNow; the audio library is loaded there on first use.
 */
#include "client/transfer/NoticeSound.h"

#include "platform/audio/AudioLibraryLoader.h"

namespace mirvanel {

NoticeSound::NoticeSound(std::string libraryPath) : libraryPath_(std::move(libraryPath)) {
  // thread_ is declared last, so every other member exists before Run reads them.
  thread_ = std::thread([this] { Run(); });
}

NoticeSound::~NoticeSound() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void NoticeSound::Play(const std::string& path) {
  {
    std::lock_guard lock(mutex_);
    // A second Play before the worker takes the first one replaces it.
    pending_ = path;
  }
  wake_.notify_all();
}

void NoticeSound::Run() {
  for (;;) {
    std::string path;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
      if (stopping_) break;
      path.swap(pending_);
    }
    PlayNow(path);
  }
  if (loader_ && loader_->library() && channel_) loader_->library()->StreamFree(channel_);
}

void NoticeSound::PlayNow(const std::string& path) {
  if (!loader_) {
    loader_ = std::make_unique<AudioLibraryLoader>(libraryPath_);
    AudioLibrary* library = loader_->library();
    // The media plug-in may have set the library up already.
    ready_ = library && (library->Init(1, 44100) || library->ErrorGetCode() == static_cast<int>(AudioError::Already));
  }
  // A failed start is never retried, because loader_ stays set, so every later sound is silent.
  if (!ready_) return;
  AudioLibrary* library = loader_->library();
  if (channel_) library->StreamFree(channel_);
  channel_ = library->StreamCreateFile(path.c_str(), 0);
  if (channel_) library->StreamPlay(channel_, true, 0);
}

}  // namespace mirvanel
