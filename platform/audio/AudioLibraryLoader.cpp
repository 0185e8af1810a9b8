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
  // The library object is shared by every loader in the process; when the
  // last one lets go, unloading runs its destructor, which ends every stream.
  if (handle_) dlclose(handle_);
}

}  // namespace mirvanel
