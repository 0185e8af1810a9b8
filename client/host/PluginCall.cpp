/*
 * Out-of-line helpers for CallPlugin: one logs a caught plug-in exception under the call's name,
 * the other reads a text through a plug-in getter.
 */
#include "client/host/PluginCall.h"

#include "engine/DebugLog.h"

namespace mirvanel {

void LogPluginFault(std::string_view call, std::string_view what) {
  WriteDebugLog("Plugin exception", std::string(call) + ": " + std::string(what));
}

std::string PluginText(IBasePlugin* plugin, std::int32_t (IBasePlugin::*getter)(const char**), std::string_view call) {
  const char* text = nullptr;
  CallPlugin<std::int32_t>(1, call, plugin, getter, &text);
  // text starts null, so a getter that fails to set it, or throws, gives an empty string.
  return text ? std::string(text) : std::string();
}

}  // namespace mirvanel
