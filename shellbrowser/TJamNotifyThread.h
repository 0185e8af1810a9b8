// Hands a change from the change hub's thread to its notifier on the window
// thread. It only posts: nothing waits on the window thread, and a notifier
// destroyed before the posted call runs takes the call with it.
#pragma once

#include "platform/shell/ShellChange.h"

namespace mirvanel {

class TJamShellChangeNotifier;

class TJamNotifyThread {
public:
  static void Post(TJamShellChangeNotifier* notifier, int generation, const ShellChange& change);
};

}  // namespace mirvanel
