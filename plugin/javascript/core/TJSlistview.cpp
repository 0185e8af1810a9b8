/*
 * Script natives for a list view object that gathers columns and rows on the native side and hands
 * them to the job as a dialog request. add and headeradd append entries, clear and headerclear
 * empty them, checked reads one row's checked flag, and show sends two texts and a size with the
 * list to the job. Natives called on any other object do nothing and return undefined or false.
 */
#include "plugin/javascript/core/TJSlistview.h"

#include <js/Conversions.h>

#include "plugin/javascript/core/JSConvert.h"
#include "plugin/javascript/core/ScriptMessages.h"
#include "plugin/javascript/core/TJSEngine.h"
#include "plugin/javascript/core/Tjob.h"

namespace mirvanel {

namespace {

const JSClass kListClass = {"TJSlistview", TJSMadeObject::kClassFlags, &TJSMadeObject::kClassOps,
                            JS_NULL_CLASS_SPEC, JS_NULL_CLASS_EXT, JS_NULL_OBJECT_OPS};

TJSlistview* Self(const JS::CallArgs& args) { return TJSMadeObject::This<TJSlistview>(args, &kListClass); }

std::string Text(JSContext* cx, const JS::CallArgs& args, unsigned i) {
  JS::RootedValue v(cx, args.get(i));
  return JSConvert::ToText(cx, v);
}

// Null when the context has no engine or the engine has no job.
Tjob* JobOf(JSContext* cx) {
  TJSEngine* engine = TJSEngine::FromContext(cx);
  return engine ? engine->job() : nullptr;
}

bool Add(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  return TJSEngine::Guard(cx, [&] {
    if (TJSlistview* list = Self(args))
      list->rows.push_back({Text(cx, args, 0), Text(cx, args, 1), Text(cx, args, 2), JS::ToBoolean(args.get(3))});
    args.rval().setUndefined();
    return true;
  });
}

bool Checked(JSContext*, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  TJSlistview* list = Self(args);
  // A missing index reads as -1, so an absent or out-of-range index answers false.
  std::int32_t index = JSConvert::IntArg(args, 0, -1);
  args.rval().setBoolean(list && index >= 0 && static_cast<std::size_t>(index) < list->rows.size() &&
                         list->rows[static_cast<std::size_t>(index)].checked);
  return true;
}

bool Show(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  return TJSEngine::Guard(cx, [&] {
    TJSlistview* list = Self(args);
    Tjob* job = JobOf(cx);
    args.rval().setBoolean(false);
    // Without a list or a job, show answers false and sends nothing.
    if (!list || !job) return true;
    TDialogRequest request;
    request.text0 = Text(cx, args, 0);
    request.text1 = Text(cx, args, 1);
    // Width and height fall back to the class defaults when not given.
    request.integer0 = JSConvert::IntArg(args, 2, TJSlistview::kDefaultWidth);
    request.integer1 = JSConvert::IntArg(args, 3, TJSlistview::kDefaultHeight);
    // The list's address travels with the request; show is true only when the request returns 1.
    args.rval().setBoolean(job->request(kScriptListView, request, reinterpret_cast<LParam>(list)) == 1);
    return true;
  });
}

bool Clear(JSContext*, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (TJSlistview* list = Self(args)) list->rows.clear();
  args.rval().setUndefined();
  return true;
}

bool HeaderAdd(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  return TJSEngine::Guard(cx, [&] {
    // A column is its title plus the integer second argument.
    if (TJSlistview* list = Self(args)) list->columns.push_back({Text(cx, args, 0), JSConvert::IntArg(args, 1)});
    args.rval().setUndefined();
    return true;
  });
}

bool HeaderClear(JSContext*, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  if (TJSlistview* list = Self(args)) list->columns.clear();
  args.rval().setUndefined();
  return true;
}

const JSFunctionSpec kFunctions[] = {
    JS_FN("add", Add, 4, JSPROP_ENUMERATE),     JS_FN("checked", Checked, 1, JSPROP_ENUMERATE),
    JS_FN("show", Show, 4, JSPROP_ENUMERATE),   JS_FN("clear", Clear, 0, JSPROP_ENUMERATE),
    JS_FN("headeradd", HeaderAdd, 2, JSPROP_ENUMERATE), JS_FN("headerclear", HeaderClear, 0, JSPROP_ENUMERATE),
    JS_FS_END};

}  // namespace

// Unlike the FTP and picture objects, this one needs a job rather than a run; without a job the
// script gets null.
bool TJSlistview::New(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  args.rval().setNull();
  if (!JobOf(cx)) return true;
  return Make(cx, &kListClass, std::make_unique<TJSlistview>(), kFunctions, nullptr, args.rval());
}

}  // namespace mirvanel
