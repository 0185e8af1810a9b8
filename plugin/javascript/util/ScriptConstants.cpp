/*
 * Defines every table entry as a property of the engine's global object, enumerable, read-only and
 * permanent, so scripts can neither reassign nor delete them.
 */
#include "plugin/javascript/util/ScriptConstants.h"

#include <js/PropertyAndElement.h>

#include "plugin/javascript/core/TJSEngine.h"

namespace mirvanel {

namespace {

// Values are doubles, the type of every script number.
struct Constant {
  const char* name;
  double value;
};

// The registry roots are numbers beyond 32 bits signed, so natives tell a root
// argument from an integer by its type.
const Constant kConstants[] = {
    {"CSIDL_DESKTOP", 0}, {"CSIDL_PROGRAMS", 2}, {"CSIDL_PERSONAL", 5}, {"CSIDL_FAVORITES", 6},
    {"CSIDL_STARTMENU", 11}, {"CSIDL_FONTS", 20}, {"CSIDL_COMMON_PROGRAMS", 23}, {"CSIDL_APPDATA", 26},
    {"CSIDL_COMMON_FAVORITES", 31}, {"CSIDL_INTERNET_CACHE", 32}, {"CSIDL_COOKIES", 33}, {"CSIDL_HISTORY", 34},
    {"fmOpenRead", 0}, {"fmOpenWrite", 1}, {"fmOpenReadWrite", 2}, {"fmCreate", 65535},
    {"HKEY_CLASSES_ROOT", 2147483648.0}, {"HKEY_CURRENT_USER", 2147483649.0}, {"HKEY_LOCAL_MACHINE", 2147483650.0},
    {"mrNone", 0}, {"mrOk", 1}, {"mrCancel", 2}, {"mrYes", 6}, {"mrNo", 7},
    {"SW_HIDE", 0}, {"SW_SHOWNORMAL", 1}, {"SW_SHOW", 5}, {"SW_SHOWNA", 8},
    {"pctNone", 0}, {"pctXmlProlog", 1}, {"pctComment", 2}, {"pctPI", 3}, {"pctDtdc", 4}, {"pctStartTag", 5},
    {"pctEmptyTag", 6}, {"pctEndTag", 7}, {"pctContent", 8}, {"pctCData", 9},
    {"sbInfo", 0}, {"sbWarning", 1}, {"sbError", 2},
    {"wtnormal", 0}, {"wterror", 1}, {"wtwarn", 2},
    {"ptZip", 0}, {"ptUnzip", 1}, {"ptZipStart", 2}, {"ptZipping", 3},
};

}  // namespace

bool ScriptConstants::Add(TJSEngine& engine) {
  JSContext* cx = engine.context();
  JS::RootedObject global(cx, engine.globalObject());
  for (const Constant& c : kConstants) {
    // NumberValue stores an integral value that fits 32 bits signed as an integer and any other
    // value as a double, which is how the registry roots come to differ in type.
    JS::RootedValue v(cx, JS::NumberValue(c.value));
    if (!JS_DefineProperty(cx, global, c.name, v, JSPROP_ENUMERATE | JSPROP_READONLY | JSPROP_PERMANENT)) {
      // Add stops at the first property the engine refuses and reports its exception; entries
      // defined before it stay on the global.
      engine.reportPendingException();
      return false;
    }
  }
  return true;
}

}  // namespace mirvanel
