// The set-up every script engine of the plug-in gets, for a job run and for
// reading a script of the list alike: the engine with its error reports going
// to the window, the document object, then the rest of the vocabulary.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "plugin/javascript/core/TJSEngine.h"

namespace mirvanel {

class MessageTarget;
class Tjob;

class ScriptSetup {
public:
  // The setting jsmaxmemory.
  std::size_t memoryLimit = TJSEngine::kDefaultMemoryLimit;
  // Adds the remaining globals (window, myhttp, myutil, the constants);
  // false abandons the engine.
  std::function<bool(TJSEngine&)> addGlobals;

  // Makes the engine on the calling thread; none when that fails. job is the
  // run the engine serves, or none while the script list is read.
  std::unique_ptr<TJSEngine> createEngine(MessageTarget* window, Tjob* job) const;
};

}  // namespace mirvanel
