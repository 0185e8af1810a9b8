// The global object "document": writeln (text, optional line type) and open.
#pragma once

namespace mirvanel {

class TJSEngine;

class ScriptDocument {
public:
  static bool Add(TJSEngine& engine);
};

}  // namespace mirvanel
