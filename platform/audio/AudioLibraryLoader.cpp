#include "platform/audio/AudioLibraryLoader.h"

#include <dlfcn.h>

namespace mirvanel {

AudioLibraryLoader::AudioLibraryLoader(const std::string& path) {
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) return;
  auto factory = reinterpret_cast<AudioLibraryFactory>(dlsym(handle_, kAudioLibraryFactoryName));
  library_ = factory ? factory() : nullptr;
  if (!library_) {
    dlclose(handle_);
    handle_ = nullptr;
  }
}

AudioLibraryLoader::~AudioLibraryLoader() {
  if (!handle_) return;
  // Streams must not outlive the code that plays them.
  library_->Free();
  dlclose(handle_);
}

}  // namespace mirvanel
