// The global constants every script sees: special folders, file modes,
// registry roots, dialog results, show commands, XML part types, balloon
// kinds, output line types and zip progress kinds.
#pragma once

namespace mirvanel {

class TJSEngine;

class ScriptConstants {
public:
  static bool Add(TJSEngine& engine);
};

}  // namespace mirvanel
