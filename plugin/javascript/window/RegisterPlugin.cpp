// The library's one export. The script engine is started with the first
// registration and shut down once, when the process ends: the library is
// loaded with RTLD_NODELETE, so it stays mapped after the host releases it
// and may be registered again.
#include <dlfcn.h>

#include "platform/ModuleVersion.h"
#include "plugin/javascript/core/TJSLibrary.h"
#include "plugin/javascript/window/Tpluginimpl.h"

using namespace mirvanel;

namespace {

struct EngineShutDown {
  ~EngineShutDown() { TJSLibrary::ShutDown(); }
} engineShutDown;

}  // namespace

MIRVANEL_PLUGIN_EXPORT void RegisterPlugin(IBasePlugin** plugin) {
  if (!plugin) return;
  *plugin = nullptr;
  try {
    if (!TJSLibrary::Init()) return;
    const void* self = reinterpret_cast<const void*>(&RegisterPlugin);
    std::string version;
    Dl_info info{};
    if (dladdr(self, &info) && info.dli_fname) version = GetFileVersion(info.dli_fname);
    *plugin = static_cast<IMenuPlugin_V1*>(zentrava::Tpluginimpl::Create(std::move(version)));
  } catch (...) {
    *plugin = nullptr;
  }
}
