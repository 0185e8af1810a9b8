/*
 * Script natives for the picture object: loadimagefile fills the object's TImageInfo from a file
 * path, and four read-only getters report its width, height, MIME type and byte size. Each native
 * finds the TJSimage behind this through kImageClass and answers false, 0 or "" when this is some
 * other object.
 */
#include "plugin/javascript/core/TJSimage.h"

#include <js/PropertySpec.h>

#include "plugin/javascript/core/JSConvert.h"
#include "plugin/javascript/core/TAbortList.h"
#include "plugin/javascript/core/TJSEngine.h"

namespace mirvanel {

namespace {

const JSClass kImageClass = {"TJSimage", TJSMadeObject::kClassFlags, &TJSMadeObject::kClassOps,
                             JS_NULL_CLASS_SPEC, JS_NULL_CLASS_EXT, JS_NULL_OBJECT_OPS};

// Null when this is not a picture object.
TJSimage* Self(const JS::CallArgs& args) { return TJSMadeObject::This<TJSimage>(args, &kImageClass); }

bool LoadImageFile(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  return TJSEngine::Guard(cx, [&] {
    TJSimage* image = Self(args);
    JS::RootedValue path(cx, args.get(0));
    // False without an object; otherwise the result of loading the given path.
    args.rval().setBoolean(image && image->info.Load(JSConvert::ToText(cx, path)));
    return true;
  });
}

bool GetWidth(JSContext*, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  TJSimage* image = Self(args);
  args.rval().setInt32(image ? image->info.width : 0);
  return true;
}

bool GetHeight(JSContext*, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  TJSimage* image = Self(args);
  args.rval().setInt32(image ? image->info.height : 0);
  return true;
}

bool GetMimeType(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  TJSimage* image = Self(args);
  return JSConvert::NewString(cx, image ? image->info.mimetype : std::string(), args.rval());
}

bool GetSize(JSContext*, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  TJSimage* image = Self(args);
  // The size goes out as a double, so values beyond 32 bits still reach the script.
  args.rval().setNumber(image ? static_cast<double>(image->info.size) : 0.0);
  return true;
}

const JSFunctionSpec kFunctions[] = {JS_FN("loadimagefile", LoadImageFile, 1, JSPROP_ENUMERATE), JS_FS_END};

const JSPropertySpec kProperties[] = {
    JS_PSG("width", GetWidth, JSPROP_ENUMERATE), JS_PSG("height", GetHeight, JSPROP_ENUMERATE),
    JS_PSG("mimetype", GetMimeType, JSPROP_ENUMERATE), JS_PSG("size", GetSize, JSPROP_ENUMERATE), JS_PS_END};

}  // namespace

// Outside a run (no abort list) the script gets null and no object is made.
bool TJSimage::New(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  args.rval().setNull();
  if (!TAbortList::OfRun(cx)) return true;
  return Make(cx, &kImageClass, std::make_unique<TJSimage>(), kFunctions, kProperties, args.rval());
}

}  // namespace mirvanel
