#include "plugin/javascript/core/TJSLibrary.h"

#include <js/Initialization.h>

#include <atomic>

#include "plugin/javascript/core/TJSEngine.h"

namespace mirvanel {

namespace {
enum State { kFresh, kReady, kFailed, kDown };
std::atomic<int> state{kFresh};
}  // namespace

bool TJSLibrary::Init() {
  int s = state.load();
  if (s == kReady) return true;
  if (s != kFresh) return false;
  bool ok = JS_Init();
  state = ok ? kReady : kFailed;
  return ok;
}

bool TJSLibrary::ShutDown() {
  if (state.load() != kReady) return state.load() == kDown;
  // Shutting down under a live context would pull the library from under
  // it; better to leave it to the process's end.
  if (TJSEngine::LiveEngines() != 0) return false;
  state = kDown;
  JS_ShutDown();
  return true;
}

bool TJSLibrary::IsReady() { return state.load() == kReady; }

}  // namespace mirvanel
