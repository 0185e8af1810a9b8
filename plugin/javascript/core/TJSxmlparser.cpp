/*
 * Gives scripts an XML pull parser backed by the host's parser service. Each native first finds
 * the TJSxmlparser behind `this` through the class check, then forwards to its IXMLParsePlugin_V1;
 * on an object that fails the check it returns false, 0 or "" instead. The Load and Text templates
 * hold the argument and string conversion shared by the loaders and readers. New obtains the
 * service on the window's thread through the job's blog and wraps it in a made object that carries
 * the function table below.
 */
#include "plugin/javascript/core/TJSxmlparser.h"

#include <js/Conversions.h>

#include "plugin/javascript/core/JSConvert.h"
#include "plugin/javascript/core/TJSEngine.h"
#include "plugin/javascript/core/Tjob.h"

namespace mirvanel {

namespace {

// The one class record shared by every parser object; This<> checks it, so a method moved onto a
// foreign object finds no parser.
const JSClass kParserClass = {"TJSxmlparser", TJSMadeObject::kClassFlags, &TJSMadeObject::kClassOps,
                              JS_NULL_CLASS_SPEC, JS_NULL_CLASS_EXT, JS_NULL_OBJECT_OPS};

// Null when `this` is not an object of kParserClass; every native below tests for that before
// calling the host.
IXMLParsePlugin_V1* Parser(const JS::CallArgs& args) {
  TJSxmlparser* self = TJSMadeObject::This<TJSxmlparser>(args, &kParserClass);
  return self ? self->parser.get() : nullptr;
}

// Shared body of the two loaders. It converts the first argument to text and hands its C string to
// `call`. The script gets true only when a parser exists and the host returns 0.
template <class Call>
bool Load(JSContext* cx, unsigned argc, JS::Value* vp, Call call) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  return TJSEngine::Guard(cx, [&] {
    IXMLParsePlugin_V1* parser = Parser(args);
    JS::RootedValue v(cx, args.get(0));
    std::string text = JSConvert::ToText(cx, v);
    // For example, loadfromstring("<a/>") on a live parser whose LoadFromString returns 0 yields
    // true; any nonzero code, or no parser, yields false.
    args.rval().setBoolean(parser && call(parser, text.c_str()) == 0);
    return true;
  });
}

bool LoadFromFile(JSContext* cx, unsigned argc, JS::Value* vp) {
  return Load(cx, argc, vp, [](IXMLParsePlugin_V1* p, const char* t) { return p->LoadFromFile(t); });
}

bool LoadFromString(JSContext* cx, unsigned argc, JS::Value* vp) {
  return Load(cx, argc, vp, [](IXMLParsePlugin_V1* p, const char* t) { return p->LoadFromString(t); });
}

// Returns true when the host's Scan returns 0. It needs no conversion, so it runs outside Guard
// and only sets a boolean.
bool SetScan(JSContext*, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  IXMLParsePlugin_V1* parser = Parser(args);
  args.rval().setBoolean(parser && parser->Scan() == 0);
  return true;
}

bool SetEncoding(JSContext*, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  // The first argument is read as a flag with true as FlagArg's last argument, then passed to the
  // host as 1 or 0. Without a parser nothing is set, but the call still returns undefined.
  if (IXMLParsePlugin_V1* parser = Parser(args)) parser->SetEncoding(JSConvert::FlagArg(args, 0, true) ? 1 : 0);
  args.rval().setUndefined();
  return true;
}

bool GetCurPartType(JSContext*, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  IXMLParsePlugin_V1* parser = Parser(args);
  // 0 stands in as the part type when there is no parser.
  args.rval().setInt32(parser ? parser->GetCurPartType() : 0);
  return true;
}

// Shared body of the two readers. The host stores a pointer to its text in `text`, and the call's
// own return value is ignored. A null pointer, or no parser, gives the script "".
template <class Call>
bool Text(JSContext* cx, unsigned argc, JS::Value* vp, Call call) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  return TJSEngine::Guard(cx, [&] {
    IXMLParsePlugin_V1* parser = Parser(args);
    const char* text = nullptr;
    if (parser) call(parser, &text);
    // NewString's result is returned, so a failed string allocation fails the native call.
    return JSConvert::NewString(cx, text ? text : "", args.rval());
  });
}

bool GetCurName(JSContext* cx, unsigned argc, JS::Value* vp) {
  return Text(cx, argc, vp, [](IXMLParsePlugin_V1* p, const char** t) { return p->GetCurName(t); });
}

bool GetCurContent(JSContext* cx, unsigned argc, JS::Value* vp) {
  return Text(cx, argc, vp, [](IXMLParsePlugin_V1* p, const char** t) { return p->GetCurContent(t); });
}

// The methods scripts see, under lower-case names; the number after each native is the arity JSAPI
// declares for it.
const JSFunctionSpec kFunctions[] = {JS_FN("loadfromfile", LoadFromFile, 1, JSPROP_ENUMERATE),
                                     JS_FN("loadfromstring", LoadFromString, 1, JSPROP_ENUMERATE),
                                     JS_FN("setscan", SetScan, 0, JSPROP_ENUMERATE),
                                     JS_FN("setencoding", SetEncoding, 1, JSPROP_ENUMERATE),
                                     JS_FN("getcurparttype", GetCurPartType, 0, JSPROP_ENUMERATE),
                                     JS_FN("getcurname", GetCurName, 0, JSPROP_ENUMERATE),
                                     JS_FN("getcurcontent", GetCurContent, 0, JSPROP_ENUMERATE),
                                     JS_FS_END};

}  // namespace

// Sets null as the result first, so every early return (no engine, no job, no host, no service)
// gives the script null.
bool TJSxmlparser::New(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  return TJSEngine::Guard(cx, [&] {
    args.rval().setNull();
    TJSEngine* engine = TJSEngine::FromContext(cx);
    Tjob* job = engine ? engine->job() : nullptr;
    // Each link may be missing: the engine may have no job, and the blog may have no host.
    IPluginHost_V1* host = job ? job->blog().Host() : nullptr;
    if (!host) return true;
    // The host answers on its own thread; the scanner then belongs to this run.
    ComPtr<IXMLParsePlugin_V1> parser;
    // RunOnMainThread sends the lambda to the window's thread through the job, then waits for it
    // to finish. `parser` is therefore filled in before the next line reads it.
    job->blog().RunOnMainThread([&] {
      void* service = nullptr;
      if (host->QueryInterface(IXMLParsePlugin_V1::IID, &service) == 0 && service)
        parser = ComPtr<IXMLParsePlugin_V1>::Adopt(static_cast<IXMLParsePlugin_V1*>(service));
    });
    // A host that does not answer the parser interface yields null, not an object.
    if (!parser) return true;
    // The new made object takes ownership of the parser's ComPtr, so the service lives as long as
    // the script object does.
    return Make(cx, &kParserClass, std::make_unique<TJSxmlparser>(std::move(parser)), kFunctions, nullptr,
                args.rval());
  });
}

}  // namespace mirvanel
