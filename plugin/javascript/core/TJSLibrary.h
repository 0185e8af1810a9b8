// The engine library's process-wide state. SpiderMonkey is initialised once
// per process, on the main thread, before any engine exists, and shut down
// once at the very end; it cannot be initialised again after that.
#pragma once

namespace mirvanel {

class TJSLibrary {
public:
  // Main thread only. True when the library is ready (also on later calls);
  // false after ShutDown or when initialisation failed.
  static bool Init();
  // Main thread only, after every engine is gone (every job joined); refused
  // (false) while an engine still exists.
  static bool ShutDown();
  static bool IsReady();
};

}  // namespace mirvanel
