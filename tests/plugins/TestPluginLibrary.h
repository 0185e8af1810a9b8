// Finding, placing and inspecting the test plug-in libraries.
#pragma once

#include <string>
#include <vector>

namespace mirvanel::test {

// kind: good, extra, noexport, null, throws, newer.
std::string TestPluginBuilt(const std::string& kind);

// Copies a built test plug-in to path. Each copy is a library of its own
// once loaded, with its own log.
void PlaceTestPlugin(const std::string& kind, const std::string& path);

// What the loaded library at path logged; empty when it is not loaded.
std::vector<std::string> TestPluginLog(const std::string& path);

// Plug-in objects of the loaded library at path still alive; -1 when it is
// not loaded.
int TestPluginLiveObjects(const std::string& path);

}  // namespace mirvanel::test
