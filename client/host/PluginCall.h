// Calls from the host into a plug-in. The interfaces promise that nothing is
// thrown, but a library in the plug-in folder need not keep that promise: the
// call goes through a member pointer without noexcept, so an exception that
// gets out is caught here and logged, and the window carries on.
#pragma once

#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "common/ComPtr.h"
#include "common/PluginInterfaces.h"

namespace mirvanel {

// Writes the failed call into the debug log.
void LogPluginFault(std::string_view call, std::string_view what);

// How many calls into plug-ins this thread is inside (a plug-in's command may
// run a modal window of its own): a close must wait until they returned.
inline thread_local int pluginCallDepth = 0;
inline int PluginCallsUnderWay() { return pluginCallDepth; }

// (object->*method)(args...), or failed when the plug-in throws.
template <class R, class C, class O, class... P, class... A>
R CallPlugin(R failed, std::string_view call, O* object, R (C::*method)(P...), A&&... args) {
  if (!object) return failed;
  struct Depth {
    Depth() { ++pluginCallDepth; }
    ~Depth() { --pluginCallDepth; }
  } depth;
  try {
    return (static_cast<C*>(object)->*method)(std::forward<A>(args)...);
  } catch (const std::exception& e) {
    LogPluginFault(call, e.what());
  } catch (...) {
    LogPluginFault(call, "unknown exception");
  }
  return failed;
}

// The plug-in's interface U, or null when it does not answer U (or throws).
template <class U>
ComPtr<U> QueryPlugin(IBasePlugin* plugin) {
  void* out = nullptr;
  if (CallPlugin<std::int32_t>(1, "QueryInterface", plugin, &IUnknown::QueryInterface, U::IID, &out) != 0 || !out)
    return {};
  return ComPtr<U>::Adopt(static_cast<U*>(out));
}

// A text the plug-in hands out (GetName, GetTitle); empty when it fails.
std::string PluginText(IBasePlugin* plugin, std::int32_t (IBasePlugin::*getter)(const char**), std::string_view call);

}  // namespace mirvanel
