// One loaded plug-in: its library and the reference the host holds.
#pragma once

#include "common/ComPtr.h"

namespace mirvanel {

class TPluginInfo {
public:
  // library: a dlopen handle, or null for a plug-in that lives in the program.
  TPluginInfo(ComPtr<IBasePlugin> plugin, void* library) noexcept;
  // Releases the plug-in first, then the library handle (the library itself
  // stays mapped: it is loaded never to be unloaded, as a thread may still
  // be returning into it).
  ~TPluginInfo();
  TPluginInfo(const TPluginInfo&) = delete;
  TPluginInfo& operator=(const TPluginInfo&) = delete;

  IBasePlugin* Plugin() const noexcept { return plugin_.get(); }
  ComPtr<IBasePlugin> SharePlugin() const noexcept { return plugin_; }
  void* Library() const noexcept { return library_; }

private:
  ComPtr<IBasePlugin> plugin_;
  void* library_;
};

}  // namespace mirvanel
