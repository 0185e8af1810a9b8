/*
 * Natives reach their job through the engine attached to the context, read arguments through
 * JSConvert and set results on args.rval(). Without an engine or job, RunOnWindowThread calls
 * directly on the current thread.
 */
#include "plugin/javascript/util/ScriptNative.h"

#include <js/CharacterEncoding.h>
#include <js/String.h>

#include <algorithm>

#include "plugin/javascript/core/Tjob.h"

namespace mirvanel {

Tjob* ScriptNative::JobOf(JSContext* cx) {
  TJSEngine* engine = TJSEngine::FromContext(cx);
  return engine ? engine->job() : nullptr;
}

void ScriptNative::RunOnWindowThread(JSContext* cx, const std::function<void()>& call) {
  if (Tjob* job = JobOf(cx))
    job->runOnWindowThread(call);
  else
    call();
}

std::string ScriptNative::OnlyText(JSContext* cx, const JS::CallArgs& args) {
  return args.length() == 1 ? JSConvert::TextArg(cx, args, 0) : std::string();
}

std::int32_t ScriptNative::OnlyInt(const JS::CallArgs& args, std::int32_t def) {
  return args.length() == 1 ? JSConvert::IntArg(args, 0, def) : def;
}

std::string ScriptNative::Path(std::string text) {
  // Every backslash becomes a slash: "a\b/c" gives "a/b/c".
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

std::string ScriptNative::PathArg(JSContext* cx, const JS::CallArgs& args, unsigned i) {
  return Path(JSConvert::TextArg(cx, args, i));
}

bool ScriptNative::Text(JSContext* cx, const JS::CallArgs& args, const std::string& text) {
  return JSConvert::NewString(cx, text, args.rval());
}

bool ScriptNative::Bytes(JSContext* cx, const JS::CallArgs& args, const std::string& bytes) {
  // Each byte becomes one Latin-1 character, so the script string is exactly as long as bytes.
  JSString* s = JS_NewStringCopyN(cx, bytes.data(), bytes.size());
  if (!s) return false;
  args.rval().setString(s);
  return true;
}

std::string ScriptNative::StringBytes(JSContext* cx, JS::HandleValue value) {
  if (!value.isString()) return {};
  JS::RootedString s(cx, value.toString());
  // Taking the length before encoding keeps embedded nulls that the null-terminated buffer would
  // otherwise cut off.
  std::size_t length = JS_GetStringLength(s);
  JS::UniqueChars chars = JS_EncodeStringToLatin1(cx, s);
  if (!chars) {
    // Failure yields an empty string, as a non-string value does, with no exception left pending.
    JS_ClearPendingException(cx);
    return {};
  }
  return std::string(chars.get(), length);
}

bool ScriptNative::CheckSize(JSContext* cx, std::int64_t bytes) {
  if (bytes <= kMaxTextBytes) return true;
  JS_ReportOutOfMemory(cx);
  return false;
}

}  // namespace mirvanel
