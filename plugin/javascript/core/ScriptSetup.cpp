/*
 * Builds an engine in a fixed order: the memory limit, then the window and job, then the document
 * object, then the caller's globals. Any failed step drops the engine and returns none.
 */
#include "plugin/javascript/core/ScriptSetup.h"

#include "plugin/javascript/core/ScriptDocument.h"

namespace mirvanel {

std::unique_ptr<TJSEngine> ScriptSetup::createEngine(MessageTarget* window, Tjob* job) const {
  auto engine = std::make_unique<TJSEngine>(memoryLimit);
  if (!engine->ok()) return nullptr;
  engine->setWindow(window);
  engine->setJob(job);
  if (!ScriptDocument::Add(*engine)) return nullptr;
  if (addGlobals && !addGlobals(*engine)) return nullptr;
  return engine;
}

}  // namespace mirvanel
