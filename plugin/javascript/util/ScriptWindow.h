// The global object "window": the status text and the message, input,
// confirmation and selection boxes, all shown by the manager window while a
// job runs (messages 2027-2033). Without a job they do nothing.
#pragma once

#include <vector>

#include "plugin/javascript/core/TJSObject.h"

namespace mirvanel {

class ScriptWindow {
public:
  // extra: functions other objects add to window (newlistview).
  static bool Add(TJSEngine& engine, const std::vector<TJSObject::FunctionSpec>& extra = {});
};

}  // namespace mirvanel
