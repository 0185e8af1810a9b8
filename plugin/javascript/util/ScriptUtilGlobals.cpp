/*
 * Adds the window, myutil and constant globals to an engine in that order; the first that fails
 * stops the rest and returns false.
 */
#include "plugin/javascript/util/ScriptUtilGlobals.h"

#include "plugin/javascript/util/ScriptConstants.h"
#include "plugin/javascript/util/ScriptWindow.h"
#include "plugin/javascript/util/Tmyutil.h"

namespace mirvanel {

bool ScriptUtilGlobals::Add(TJSEngine& engine, const ScriptUtilExtras& extras) {
  return ScriptWindow::Add(engine, extras.window) && Tmyutil::Add(engine, extras.myutil) &&
         ScriptConstants::Add(engine);
}

}  // namespace mirvanel
