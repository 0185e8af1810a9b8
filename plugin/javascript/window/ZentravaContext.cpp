/*
 * Resolves the plug-in's folders: each accessor returns the path that was set, or a platform
 * default when that field is empty.
 */
#include "plugin/javascript/window/ZentravaContext.h"

#include "platform/Folders.h"

namespace mirvanel::zentrava {

namespace {
// Its address lies inside this library, which lets ModuleFolder name the library's folder.
void Here() {}
}  // namespace

std::string ZentravaContext::PluginFolder() const {
  return pluginFolder.empty() ? ModuleFolder(reinterpret_cast<const void*>(&Here)) : pluginFolder;
}

std::string ZentravaContext::UserScriptFolder() const {
  return userScriptFolder.empty() ? DataFolder() + "/js" : userScriptFolder;
}

std::string ZentravaContext::TempFolder() const {
  return tempFolder.empty() ? CacheFolder() + "/plug_zentrava/tmp" : tempFolder;
}

}  // namespace mirvanel::zentrava
