/*
 * Wraps a TSkinZip in a script object and exposes its archive names, switches and work. Each
 * working native goes through Work, which binds the component's events to the script's hook
 * functions for that one call, marks the object busy, and unbinds afterwards. Hook calls go
 * through Hooks, which latches the first failure so the rest of the work is stopped and the native
 * fails. The gzip natives use GzipFile directly and share only the job's stop check.
 */
#include "plugin/javascript/util/TJSzip.h"

#include <js/Conversions.h>
#include <js/PropertySpec.h>

#include "plugin/javascript/core/Tjob.h"
#include "plugin/javascript/util/GzipFile.h"
#include "plugin/javascript/util/ScriptNative.h"

namespace mirvanel {

namespace {

using Args = JS::CallArgs;

const JSClass kZipClass = {"TJSzip", ScriptObjectHolder::kClassFlags, &ScriptObjectHolder::kClassOps,
                           JS_NULL_CLASS_SPEC, JS_NULL_CLASS_EXT, JS_NULL_OBJECT_OPS};

TJSzip* ZipOf(const Args& args) { return ScriptObjectHolder::Get<TJSzip>(args, &kZipClass); }

bool Text(JSContext* cx, const std::string& text, JS::MutableHandleValue out) { return JSConvert::NewString(cx, text, out); }

// Calls the script's hook of that name on the object when it has one. A hook
// that throws (or a script being ended) fails the call; the work then stops
// and the native passes the failure on.
class Hooks {
public:
  Hooks(JSContext* cx, JS::HandleObject self) : cx_(cx), self_(self) {}

  // The hook's result as an integer (1 asks for something); false on failure.
  bool call(const char* name, JS::HandleValueArray argv, int& answer) {
    answer = 0;
    // Once a hook has failed no more are called, so a throwing ZipOnProgress is not called again
    // for the next block.
    if (failed_) return false;
    JS::RootedValue fn(cx_);
    if (!JS_GetProperty(cx_, self_, name, &fn)) return fail();
    if (!fn.isObject() || !JS::IsCallable(&fn.toObject())) return true;
    JS::RootedValue result(cx_);
    if (!JS_CallFunctionValue(cx_, self_, fn, argv, &result)) return fail();
    if (JSConvert::IsInteger(result)) answer = static_cast<int>(result.toNumber());
    return true;
  }
  bool failed() const { return failed_; }

  // The file name of progress calls, made once per file rather than per block.
  bool fileName(const std::string& file, JS::MutableHandleValue out) {
    // Makes a new script string only when the file changes: a file read in ten blocks gets one
    // string shared by ten progress calls.
    if (!lastName_.isString() || file != lastFile_) {
      if (!Text(cx_, file, &lastName_)) return fail();
      lastFile_ = file;
    }
    out.set(lastName_);
    return true;
  }

private:
  bool fail() {
    failed_ = true;
    return false;
  }
  JSContext* cx_;
  JS::HandleObject self_;
  bool failed_ = false;
  std::string lastFile_;
  JS::RootedValue lastName_{cx_};
};

// Binds the component's events to the script's hooks for one call.
void BindHooks(JSContext* cx, TSkinZip& zip, Hooks& hooks, Tjob* job) {
  zip.events.stopped = [job] { return job->stopRequested(); };
  // Any failure of the hook, or an answer of 1, sets abort, which the component checks after the
  // block.
  zip.events.progress = [cx, &hooks](int kind, bool& abort, std::int64_t count, const std::string& file) {
    JS::RootedValueArray<3> argv(cx);
    argv[0].setInt32(kind);
    argv[1].setNumber(static_cast<double>(count));
    int answer = 0;
    if (!hooks.fileName(file, argv[2]) || !hooks.call("ZipOnProgress", argv, answer) || answer == 1) abort = true;
  };
  zip.events.unzipFile = [cx, &hooks](std::int64_t unixtime, bool& overwrite, const std::string& target,
                                      std::int64_t compressed, std::int64_t uncompressed) {
    JS::RootedValueArray<4> argv(cx);
    argv[0].setNumber(static_cast<double>(unixtime));
    argv[1].setNumber(static_cast<double>(uncompressed));
    argv[2].setNumber(static_cast<double>(compressed));
    int answer = 0;
    // On failure overwrite stays as it was and the latched failure fails the native later. An
    // answer of 1 keeps the existing file.
    if (!Text(cx, target, argv[3]) || !hooks.call("ZipOnUnzipFile", argv, answer)) return;
    if (answer == 1) overwrite = false;
  };
  zip.events.listFile = [cx, &hooks](std::int64_t unixtime, std::int64_t compressed, std::int64_t uncompressed,
                                     std::int64_t ratio, const std::string& name) {
    // The name goes first and the numbers follow in the order time, ratio, uncompressed,
    // compressed, unlike the component's own order.
    JS::RootedValueArray<5> argv(cx);
    argv[1].setNumber(static_cast<double>(unixtime));
    argv[2].setNumber(static_cast<double>(ratio));
    argv[3].setNumber(static_cast<double>(uncompressed));
    argv[4].setNumber(static_cast<double>(compressed));
    int answer = 0;
    // Returning false stops the listing; the hook's answer itself is ignored.
    return Text(cx, name, argv[0]) && hooks.call("ZipOnListFile", argv, answer);
  };
}

// Runs work with the hooks bound; a failed hook fails the native.
template <class F>
bool Work(JSContext* cx, unsigned argc, JS::Value* vp, F&& work) {
  return ScriptNative::Run(cx, argc, vp, [&](Args& args) {
    TJSzip* z = ZipOf(args);
    Tjob* job = ScriptNative::JobOf(cx);
    // No object, no job, or a call from inside a hook while this zip works: work runs with a null
    // zip, doing nothing and answering its default, and no hooks are bound.
    if (!z || !job || z->busy) return work(args, nullptr);
    JS::RootedObject self(cx, &args.thisv().toObject());
    Hooks hooks(cx, self);
    BindHooks(cx, z->zip, hooks, job);
    z->busy = true;
    bool ok = work(args, z);
    z->busy = false;
    // The bound events capture hooks by reference, a local that dies when this call returns, so
    // they are cleared before that.
    z->zip.events = {};
    return ok && !hooks.failed();
  });
}

bool UnzipAllTo(JSContext* cx, unsigned argc, JS::Value* vp) {
  return Work(cx, argc, vp, [&](Args& args, TJSzip* z) {
    std::string folder = JSConvert::TextArg(cx, args, 0);
    // The memory target passes untouched; other folders are resolved through ScriptNative::Path.
    if (folder != TSkinZip::kMemoryTarget) folder = ScriptNative::Path(folder);
    args.rval().setBoolean(z && z->zip.unzipAllTo(folder));
    return true;
  });
}

bool AddToZipFile(JSContext* cx, unsigned argc, JS::Value* vp) {
  return Work(cx, argc, vp, [&](Args& args, TJSzip* z) {
    args.rval().setInt32(z ? z->zip.addToZipFile(ScriptNative::PathArg(cx, args, 0), JSConvert::TextArg(cx, args, 1))
                           : -1);
    return true;
  });
}

bool ListUnzFiles(JSContext* cx, unsigned argc, JS::Value* vp) {
  return Work(cx, argc, vp, [&](Args& args, TJSzip* z) {
    args.rval().setBoolean(z && z->zip.listUnzFiles());
    return true;
  });
}

bool GzipCompress(JSContext* cx, unsigned argc, JS::Value* vp) {
  return ScriptNative::Run(cx, argc, vp, [&](Args& args) {
    Tjob* job = ScriptNative::JobOf(cx);
    // Without a job or a zip object the result is empty text and no file is touched.
    if (!job || !ZipOf(args)) return ScriptNative::Text(cx, args, "");
    return ScriptNative::Text(cx, args,
                              GzipFile::Compress(ScriptNative::PathArg(cx, args, 0), ScriptNative::PathArg(cx, args, 1),
                                                 JSConvert::IntArg(args, 2, 0), [job] { return job->stopRequested(); }));
  });
}

bool GzipUncompress(JSContext* cx, unsigned argc, JS::Value* vp) {
  return ScriptNative::Run(cx, argc, vp, [&](Args& args) {
    Tjob* job = ScriptNative::JobOf(cx);
    if (!job || !ZipOf(args)) return ScriptNative::Text(cx, args, "");
    return ScriptNative::Text(cx, args,
                              GzipFile::Uncompress(ScriptNative::PathArg(cx, args, 0), ScriptNative::PathArg(cx, args, 1),
                                                   [job] { return job->stopRequested(); }));
  });
}

// Properties by id: 0 unzipfile, 1 zipfile, 2 uzwithoutpath, 3 uzoverwrite.
template <int Id>
bool Get(JSContext* cx, unsigned argc, JS::Value* vp) {
  return ScriptNative::Run(cx, argc, vp, [&](Args& args) {
    TJSzip* z = ZipOf(args);
    if (!z) return true;
    // Exactly one branch is compiled per Id; Id 0 and 1 return the text result, 2 and 3 fall
    // through to return true.
    if constexpr (Id == 0) return ScriptNative::Text(cx, args, z->zip.unzipFile());
    if constexpr (Id == 1) return ScriptNative::Text(cx, args, z->zip.zipFile());
    if constexpr (Id == 2) args.rval().setBoolean(z->zip.UzWithoutPath);
    if constexpr (Id == 3) args.rval().setBoolean(z->zip.UzOverwrite);
    return true;
  });
}

template <int Id>
bool Set(JSContext* cx, unsigned argc, JS::Value* vp) {
  return ScriptNative::Run(cx, argc, vp, [&](Args& args) {
    TJSzip* z = ZipOf(args);
    // While busy, assignments are ignored, so a hook cannot swap an archive from under the running
    // work.
    if (!z || z->busy) return true;
    JS::RootedValue v(cx, args.get(0));
    // The archive setters keep the open handle when the new path equals the current one.
    if constexpr (Id == 0) z->zip.setUnzipFile(ScriptNative::Path(JSConvert::ToText(cx, v)));
    if constexpr (Id == 1) z->zip.setZipFile(ScriptNative::Path(JSConvert::ToText(cx, v)));
    if constexpr (Id == 2) z->zip.UzWithoutPath = JS::ToBoolean(v);
    if constexpr (Id == 3) z->zip.UzOverwrite = JS::ToBoolean(v);
    return true;
  });
}

const JSPropertySpec kProperties[] = {JS_PSGS("unzipfile", Get<0>, Set<0>, JSPROP_ENUMERATE),
                                      JS_PSGS("zipfile", Get<1>, Set<1>, JSPROP_ENUMERATE),
                                      JS_PSGS("uzwithoutpath", Get<2>, Set<2>, JSPROP_ENUMERATE),
                                      JS_PSGS("uzoverwrite", Get<3>, Set<3>, JSPROP_ENUMERATE), JS_PS_END};

const JSFunctionSpec kFunctions[] = {JS_FN("unzipallto", UnzipAllTo, 1, JSPROP_ENUMERATE),
                                     JS_FN("addtozipfile", AddToZipFile, 2, JSPROP_ENUMERATE),
                                     JS_FN("listunzfiles", ListUnzFiles, 0, JSPROP_ENUMERATE),
                                     JS_FN("gzip_compress", GzipCompress, 3, JSPROP_ENUMERATE),
                                     JS_FN("gzip_uncompress", GzipUncompress, 2, JSPROP_ENUMERATE), JS_FS_END};

bool NewZip(JSContext* cx, unsigned argc, JS::Value* vp) {
  return ScriptNative::Run(cx, argc, vp, [&](Args& args) {
    JSObject* zip = TJSzip::NewObject(cx);
    // Returning false here fails the script call, since the object could not be made.
    if (!zip) return false;
    args.rval().setObject(*zip);
    return true;
  });
}

}  // namespace

JSObject* TJSzip::NewObject(JSContext* cx) {
  JS::RootedObject obj(cx, ScriptObjectHolder::New(cx, &kZipClass, std::make_unique<TJSzip>()));
  if (!obj || !JS_DefineProperties(cx, obj, kProperties) || !JS_DefineFunctions(cx, obj, kFunctions)) return nullptr;
  return obj;
}

const std::vector<TJSObject::FunctionSpec>& TJSzip::Functions() {
  // Built once and returned by reference for the myutil object's function list.
  static const std::vector<TJSObject::FunctionSpec> kNewZip = {{"newzip", &NewZip, 0}};
  return kNewZip;
}

}  // namespace mirvanel
