// What the options dialog shows of one plug-in library: its details, asked
// through RegisterPlugin on a loading of its own, apart from the plug-ins the
// program runs, and released again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvanel {

// The helper program beside the executable that reads one library's details.
inline constexpr const char* kPluginDetailsProgram = "plugdetails";

struct TPluginListInfo {
  std::string Description;
  std::string Author;
  std::string Company;
  std::string Version;
  std::string Title;
  std::string FileName;  // GetName in lower case + ".so"
  std::string MinVersion;
  bool Enabled = true;
  // The plug-in's icon, copied (ARGB32, row by row); empty when it has none.
  std::int32_t iconWidth = 0;
  std::int32_t iconHeight = 0;
  std::vector<std::uint32_t> iconPixels;
};

// The plug_*.so files (matched ignoring case) of folder, full paths, by name.
std::vector<std::string> FindPluginFiles(const std::string& folder);

// Loads the library, asks RegisterPlugin for the plug-in and reads its details
// without handing it a host; empty when the library cannot be loaded, has no
// RegisterPlugin, hands back nothing or throws. Enabled is left true.
std::optional<TPluginListInfo> ReadPluginListInfo(const std::string& path);

// The details as the helper program "plugdetails" hands them to the options
// dialog from a process of its own (a library that crashes takes only that
// process with it). Every byte survives; Enabled is not carried.
std::string PluginListInfoText(const TPluginListInfo& info);
std::optional<TPluginListInfo> ParsePluginListInfoText(std::string_view text);

}  // namespace mirvanel
