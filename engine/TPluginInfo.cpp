/*
 * Pairs a plug-in reference with its library handle; destruction drops the plug-in before closing
 * that handle.
 */
#include "engine/TPluginInfo.h"

#include <dlfcn.h>

#include <utility>

namespace mirvanel {

TPluginInfo::TPluginInfo(ComPtr<IBasePlugin> plugin, void* library) noexcept
    : plugin_(std::move(plugin)), library_(library) {}

TPluginInfo::~TPluginInfo() {
  plugin_.reset();
  if (library_) dlclose(library_);
}

}  // namespace mirvanel
