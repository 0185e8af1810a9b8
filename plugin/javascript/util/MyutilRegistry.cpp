/*
 * Gives scripts read, write, test and delete access to the program's registry store. Every native
 * goes through WithRoot, which checks the first argument with RootArg. It hands the body an empty
 * root when no job runs or the root is not recognised, and otherwise the root and the second
 * argument as the path. Each body answers false, 0 or '' for an empty root. The value and key
 * tests split the path at its last backslash with SplitPath, while setters, getters and DelKey
 * pass the whole path on. Functions() lists the natives for registration.
 */
#include "plugin/javascript/util/MyutilRegistry.h"

#include <cmath>
#include <optional>

#include "common/RegistryHelpers.h"
#include "plugin/javascript/util/ScriptNative.h"

namespace mirvanel {

namespace {

using Args = JS::CallArgs;

// A root argument is a number that is no 32-bit integer, as the constants are.
std::optional<RegRoot> RootArg(const Args& args, unsigned i) {
  // Integers are turned away, so numbers such as 1 or 2 are never taken as roots. The value must
  // then be a whole number that fits 32 bits and one IsRegRoot accepts. NaN fails the range test
  // because every comparison with it is false.
  if (i >= args.length() || !args[i].isNumber() || JSConvert::IsInteger(args[i])) return std::nullopt;
  double d = args[i].toNumber();
  if (!(d >= 0 && d <= 4294967295.0) || d != std::floor(d)) return std::nullopt;
  auto number = static_cast<std::uint32_t>(d);
  if (!IsRegRoot(number)) return std::nullopt;
  return static_cast<RegRoot>(number);
}

// Key part and value name of a path, split at its last "\".
bool SplitPath(const std::string& path, std::string& key, std::string& name) {
  // 'A\B\C' gives key 'A\B' and name 'C', and a trailing backslash gives an empty name. A path
  // without a backslash returns false and leaves key and name untouched.
  std::size_t at = path.rfind('\\');
  if (at == std::string::npos) return false;
  key = path.substr(0, at);
  name = path.substr(at + 1);
  return true;
}

// Runs body with the root and path when a job runs and the root is one.
template <class F>
bool WithRoot(JSContext* cx, unsigned argc, JS::Value* vp, F&& body) {
  return ScriptNative::Run(cx, argc, vp, [&](Args& args) {
    auto root = RootArg(args, 0);
    // Without a job or a root the second argument is never read, so the body sees an empty path.
    if (!ScriptNative::JobOf(cx) || !root) return body(args, std::optional<RegRoot>(), std::string());
    return body(args, root, JSConvert::TextArg(cx, args, 1));
  });
}

bool SetString(JSContext* cx, unsigned argc, JS::Value* vp) {
  return WithRoot(cx, argc, vp, [&](Args& args, std::optional<RegRoot> root, const std::string& path) {
    // The empty-root test short-circuits, so nothing is written for it; the third argument is the
    // text stored.
    args.rval().setBoolean(root && WriteRegString(*root, path, JSConvert::TextArg(cx, args, 2)));
    return true;
  });
}

bool SetDword(JSContext* cx, unsigned argc, JS::Value* vp) {
  return WithRoot(cx, argc, vp, [&](Args& args, std::optional<RegRoot> root, const std::string& path) {
    args.rval().setBoolean(root && WriteRegInteger(*root, path, JSConvert::IntArg(args, 2)));
    return true;
  });
}

bool GetString(JSContext* cx, unsigned argc, JS::Value* vp) {
  return WithRoot(cx, argc, vp, [&](Args& args, std::optional<RegRoot> root, const std::string& path) {
    std::string value;
    // Cleared on a failed read, so a missing value and an empty one both reach the script as ''.
    if (!root || !ReadRegString(*root, path, value)) value.clear();
    return ScriptNative::Text(cx, args, value);
  });
}

bool GetDword(JSContext* cx, unsigned argc, JS::Value* vp) {
  return WithRoot(cx, argc, vp, [&](Args& args, std::optional<RegRoot> root, const std::string& path) {
    std::int32_t value = 0;
    // Likewise 0 stands for both a missing value and a stored 0.
    if (!root || !ReadRegInteger(*root, path, value)) value = 0;
    args.rval().setInt32(value);
    return true;
  });
}

bool ValueExists(JSContext* cx, unsigned argc, JS::Value* vp) {
  return WithRoot(cx, argc, vp, [&](Args& args, std::optional<RegRoot> root, const std::string& path) {
    std::string key, name;
    // Only checks that GetValue returned something for the split key and name, whatever its type.
    args.rval().setBoolean(root && SplitPath(path, key, name) && RegistryStore(*root).GetValue(key, name).has_value());
    return true;
  });
}

bool KeyExists(JSContext* cx, unsigned argc, JS::Value* vp) {
  return WithRoot(cx, argc, vp, [&](Args& args, std::optional<RegRoot> root, const std::string& path) {
    std::string key, name;
    // The part after the last backslash is dropped: 'A\B\C' tests key 'A\B', and a path with no
    // backslash gives false.
    args.rval().setBoolean(root && SplitPath(path, key, name) && RegistryStore(*root).KeyExists(key));
    return true;
  });
}

bool DelValue(JSContext* cx, unsigned argc, JS::Value* vp) {
  return WithRoot(cx, argc, vp, [&](Args& args, std::optional<RegRoot> root, const std::string& path) {
    std::string key, name;
    args.rval().setBoolean(root && SplitPath(path, key, name) && RegistryStore(*root).DeleteValue(key, name));
    return true;
  });
}

// The path's last part is the key deleted, below the part before it.
bool DelKey(JSContext* cx, unsigned argc, JS::Value* vp) {
  return WithRoot(cx, argc, vp, [&](Args& args, std::optional<RegRoot> root, const std::string& path) {
    // Unlike the tests above, the whole path goes to DeleteKey unsplit, and only an empty one is
    // refused here.
    args.rval().setBoolean(root && !path.empty() && RegistryStore(*root).DeleteKey(path));
    return true;
  });
}

}  // namespace

const std::vector<TJSObject::FunctionSpec>& MyutilRegistry::Functions() {
  static const std::vector<TJSObject::FunctionSpec> kFunctions = {
      {"regsetstring", &SetString, 3},  {"regsetdword", &SetDword, 3},    {"reggetstring", &GetString, 2},
      {"reggetdword", &GetDword, 2},    {"regvalueexists", &ValueExists, 2}, {"regkeyexists", &KeyExists, 2},
      {"regdelvalue", &DelValue, 2},    {"regdelkey", &DelKey, 2},
  };
  return kFunctions;
}

}  // namespace mirvanel
