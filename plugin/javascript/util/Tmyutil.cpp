/*
 * Builds the script object "myutil" from function tables. Add defines the tables for text, files,
 * registry, system and zip, then the caller's extra ones, in that order. It returns false at the
 * first table, or the object itself, that cannot be made.
 */
#include "plugin/javascript/util/Tmyutil.h"

#include "plugin/javascript/util/MyutilFiles.h"
#include "plugin/javascript/util/MyutilRegistry.h"
#include "plugin/javascript/util/MyutilSystem.h"
#include "plugin/javascript/util/MyutilText.h"
#include "plugin/javascript/util/TJSzip.h"

namespace mirvanel {

bool Tmyutil::Add(TJSEngine& engine, const std::vector<TJSObject::FunctionSpec>& extra) {
  auto* myutil = new TJSObject(engine, nullptr, "myutil");
  if (!myutil->object()) return false;
  for (const auto* table : {&MyutilText::Functions(), &MyutilFiles::Functions(), &MyutilRegistry::Functions(),
                            &MyutilSystem::Functions(), &TJSzip::Functions(), &extra})
    if (!myutil->DefineFunctions(*table)) return false;
  return true;
}

}  // namespace mirvanel
