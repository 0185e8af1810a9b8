// The library's one export: makes the plug-in object with this file's version
// and the sound library that lies beside it.
#include <dlfcn.h>

#include "platform/Folders.h"
#include "platform/ModuleVersion.h"
#include "platform/audio/AudioLibrary.h"
#include "plugin/media/windows/Tpluginimpl.h"

using namespace mirvanel;

MIRVANEL_PLUGIN_EXPORT void RegisterPlugin(IBasePlugin** plugin) {
  if (!plugin) return;
  *plugin = nullptr;
  try {
    const void* self = reinterpret_cast<const void*>(&RegisterPlugin);
    fennimo::TpluginimplOptions options;
    Dl_info info{};
    if (dladdr(self, &info) && info.dli_fname) options.fileVersion = GetFileVersion(info.dli_fname);
    options.audioLibraryPath = ModuleFolder(self) + "/" + kAudioLibraryFileName;
    *plugin = static_cast<IMenuPlugin_V1*>(fennimo::Tpluginimpl::Create(std::move(options)));
  } catch (...) {
    *plugin = nullptr;
  }
}
