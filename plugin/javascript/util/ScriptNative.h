// What the hand-written natives share: the run they serve, their argument
// rules (a value is used only when of the expected type) and their results.
#pragma once

#include <jsapi.h>

#include <cstdint>
#include <functional>
#include <string>

#include "plugin/javascript/core/JSConvert.h"
#include "plugin/javascript/core/TJSEngine.h"

namespace mirvanel {

class Tjob;

class ScriptNative {
public:
  // Longest text a native builds from a script's count; beyond it the script
  // gets the engine's out-of-memory error instead of a huge allocation.
  static constexpr std::int64_t kMaxTextBytes = 64ll * 1024 * 1024;

  // Runs a native's body under the engine's guard; the result starts undefined.
  template <class F>
  static bool Run(JSContext* cx, unsigned argc, JS::Value* vp, F&& body) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    args.rval().setUndefined();
    return TJSEngine::Guard(cx, [&] { return body(args); });
  }

  // The run the engine serves; none while the script list is read, when
  // natives that touch files, the registry, processes or the host do nothing.
  static Tjob* JobOf(JSContext* cx);

  // Runs call on the window's thread while a job runs (message 2038), or
  // directly when there is none (the script list is read on that thread).
  static void RunOnWindowThread(JSContext* cx, const std::function<void()>& call);

  // Functions declared with one argument use it only when called with exactly one.
  static std::string OnlyText(JSContext* cx, const JS::CallArgs& args);
  static std::int32_t OnlyInt(const JS::CallArgs& args, std::int32_t def);
  // A path argument: "\" separates folders as "/" does.
  static std::string PathArg(JSContext* cx, const JS::CallArgs& args, unsigned i);
  static std::string Path(std::string text);

  static bool Text(JSContext* cx, const JS::CallArgs& args, const std::string& text);
  // A string of one character per byte, for byte strings.
  static bool Bytes(JSContext* cx, const JS::CallArgs& args, const std::string& bytes);
  // A script string's characters taken as bytes (each character's low byte).
  static std::string StringBytes(JSContext* cx, JS::HandleValue value);

  // False with the engine's out-of-memory error when a text of that many
  // bytes may not be built.
  static bool CheckSize(JSContext* cx, std::int64_t bytes);
};

}  // namespace mirvanel
