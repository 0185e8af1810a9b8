#include "plugin/javascript/core/ScriptDocument.h"

#include "platform/MessageTarget.h"
#include "plugin/javascript/core/JSConvert.h"
#include "plugin/javascript/core/ScriptMessages.h"
#include "plugin/javascript/core/TJSEngine.h"
#include "plugin/javascript/core/TJSObject.h"

namespace mirvanel {

namespace {

// An output line (2025); without a job it still reaches the window, so a
// script read for the list can show its lines too.
bool Writeln(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  return TJSEngine::Guard(cx, [&] {
    JS::RootedValue value(cx, args.get(0));
    std::string text = JSConvert::ToText(cx, value);
    int type = JSConvert::IntArg(args, 1, wtnormal);
    TJSEngine* engine = TJSEngine::FromContext(cx);
    if (engine && engine->window())
      engine->window()->send(kScriptLine, static_cast<WParam>(type & 0xFF), reinterpret_cast<LParam>(text.c_str()), 0);
    args.rval().setUndefined();
    return true;
  });
}

// Clears the output pane (2026), only during a job.
bool Open(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  return TJSEngine::Guard(cx, [&] {
    TJSEngine* engine = TJSEngine::FromContext(cx);
    if (engine && engine->job() && engine->window()) engine->window()->send(kScriptClear, 0, 0, 0);
    args.rval().setUndefined();
    return true;
  });
}

}  // namespace

bool ScriptDocument::Add(TJSEngine& engine) {
  auto* document = new TJSObject(engine, nullptr, "document");
  return document->object() && document->DefineFunctions({{"writeln", &Writeln, 1}, {"open", &Open, 0}});
}

}  // namespace mirvanel
