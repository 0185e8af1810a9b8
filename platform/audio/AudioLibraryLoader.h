// Loads libmirvanel_audio.so at run time. A missing file or factory counts as
// "not loaded"; whoever uses the library carries on without sound. Every
// loader in the process reaches the same library object.
#pragma once

#include <string>

#include "platform/audio/AudioLibrary.h"

namespace mirvanel {

class AudioLibraryLoader {
public:
  // path: the library file, usually ModuleFolder(plug-in) + "/" + kAudioLibraryFileName.
  explicit AudioLibraryLoader(const std::string& path);
  ~AudioLibraryLoader();
  AudioLibraryLoader(const AudioLibraryLoader&) = delete;
  AudioLibraryLoader& operator=(const AudioLibraryLoader&) = delete;

  // nullptr when not loaded.
  AudioLibrary* library() const { return library_; }

private:
  void* handle_ = nullptr;
  AudioLibrary* library_ = nullptr;
};

}  // namespace mirvanel
