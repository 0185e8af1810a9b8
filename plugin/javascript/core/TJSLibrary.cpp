#include "plugin/javascript/core/TJSLibrary.h"

#include <js/Initialization.h>

#include <atomic>
#include <cassert>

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

void TJSLibrary::ShutDown() {
  if (state.load() != kReady) return;
  assert(TJSEngine::LiveEngines() == 0);
  state = kDown;
  JS_ShutDown();
}

bool TJSLibrary::IsReady() { return state.load() == kReady; }

}  // namespace mirvanel
