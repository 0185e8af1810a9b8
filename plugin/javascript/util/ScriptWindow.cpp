/*
 * Defines the script's window object, whose natives find the running job through
 * ScriptNative::JobOf and hand it the script's arguments. Each native returns normally when no job
 * runs, so a script run outside a job sees no error. The status property uses one getter and one
 * setter, told apart by tinyId. Select gathers its arguments into a TDialogRequest and passes it
 * to the job's request under kScriptSelect.
 */
#include "plugin/javascript/util/ScriptWindow.h"

#include <js/Array.h>
#include <js/PropertyAndElement.h>

#include "plugin/javascript/core/Tjob.h"
#include "plugin/javascript/util/ScriptNative.h"

namespace mirvanel {

namespace {

enum { kStatus = 0 };

// Reads undefined for any tinyId but kStatus and when no job runs; otherwise a new string of the
// job's status, failing only if that string can't be made.
bool Status(JSContext* cx, JS::HandleObject, int tinyId, JS::MutableHandleValue vp) {
  vp.setUndefined();
  Tjob* job = ScriptNative::JobOf(cx);
  if (tinyId != kStatus || !job) return true;
  return JSConvert::NewString(cx, job->status(), vp);
}

// Converts whatever the script assigns to text, so window.status = 5 stores the text of 5.
bool SetStatus(JSContext* cx, JS::HandleObject, int tinyId, JS::MutableHandleValue vp) {
  if (Tjob* job = ScriptNative::JobOf(cx); job && tinyId == kStatus) job->setStatus(JSConvert::ToText(cx, vp));
  return true;
}

bool Alert(JSContext* cx, unsigned argc, JS::Value* vp) {
  return ScriptNative::Run(cx, argc, vp, [&](JS::CallArgs& args) {
    if (Tjob* job = ScriptNative::JobOf(cx)) job->alert(JSConvert::TextArg(cx, args, 0), JSConvert::IntArg(args, 1));
    return true;
  });
}

bool Prompt(JSContext* cx, unsigned argc, JS::Value* vp) {
  return ScriptNative::Run(cx, argc, vp, [&](JS::CallArgs& args) {
    Tjob* job = ScriptNative::JobOf(cx);
    if (!job) return true;
    return ScriptNative::Text(cx, args, job->prompt(JSConvert::TextArg(cx, args, 0), JSConvert::TextArg(cx, args, 1)));
  });
}

bool Confirm(JSContext* cx, unsigned argc, JS::Value* vp) {
  return ScriptNative::Run(cx, argc, vp, [&](JS::CallArgs& args) {
    if (Tjob* job = ScriptNative::JobOf(cx)) args.rval().setInt32(job->confirm(JSConvert::TextArg(cx, args, 0)));
    return true;
  });
}

// The items: an array's elements as texts, or a text already joined with "|".
bool JoinItems(JSContext* cx, JS::HandleValue items, std::string& out) {
  if (items.isString()) {
    out = JSConvert::ToText(cx, items);
    return true;
  }
  bool isArray = false;
  // Values that are neither text nor an array leave out unchanged and still succeed; ["a", "b", 3]
  // gives "a|b|3".
  if (!items.isObject() || !JS::IsArrayObject(cx, items, &isArray) || !isArray) return true;
  JS::RootedObject array(cx, &items.toObject());
  uint32_t length = 0;
  if (!JS::GetArrayLength(cx, array, &length)) return false;
  JS::RootedValue item(cx);
  for (uint32_t i = 0; i < length; ++i) {
    if (!JS_GetElement(cx, array, i, &item)) return false;
    if (i > 0) out += '|';
    out += JSConvert::ToText(cx, item);
    // Checks the joined size after each item, so a huge array fails the call as soon as the text
    // outgrows the limit.
    if (!ScriptNative::CheckSize(cx, static_cast<std::int64_t>(out.size()))) return false;
  }
  return true;
}

// Item index and width the script leaves out: the first item, and 0 for the
// window's own width.
bool Select(JSContext* cx, unsigned argc, JS::Value* vp) {
  return ScriptNative::Run(cx, argc, vp, [&](JS::CallArgs& args) {
    Tjob* job = ScriptNative::JobOf(cx);
    if (!job) return true;
    TDialogRequest request;
    request.text0 = JSConvert::TextArg(cx, args, 0);
    request.text1 = JSConvert::TextArg(cx, args, 1);
    JS::RootedValue items(cx, args.get(2));
    if (!JoinItems(cx, items, request.text2)) return false;
    request.integer0 = JSConvert::IntArg(args, 3, 0);
    request.integer1 = JSConvert::IntArg(args, 4, 0);
    args.rval().setInt32(static_cast<int>(job->request(kScriptSelect, request)));
    return true;
  });
}

}  // namespace

bool ScriptWindow::Add(TJSEngine& engine, const std::vector<TJSObject::FunctionSpec>& extra) {
  auto* window = new TJSObject(engine, nullptr, "window");
  std::vector<TJSObject::FunctionSpec> functions = {
      {"alert", &Alert, 1}, {"prompt", &Prompt, 2}, {"confirm", &Confirm, 1}, {"select", &Select, 4}};
  // Extra functions come after the four built-ins in the list given to DefineFunctions.
  functions.insert(functions.end(), extra.begin(), extra.end());
  // Short-circuits: properties and functions are defined only once the object exists, and any
  // failure returns false.
  return window->object() &&
         window->DefineProperties({{"status", kStatus, TJSObject::kEnumerate, &Status, &SetStatus}}) &&
         window->DefineFunctions(functions);
}

}  // namespace mirvanel
