/*
 * Gives scripts a directory walk: NewObject builds a TFileSearch, starts it with first, and hands
 * it to ScriptObjectHolder::New inside a script object. The natives look the search up from this
 * and do nothing when this is another kind of object. first splits the pattern into folder and
 * mask and opens the folder; advance reads entries until one matches and can be stat-ed, filling
 * the fields the getters report; close drops the directory and clears result.
 */
#include "plugin/javascript/util/TFileSearch.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>

#include <js/PropertySpec.h>

#include "plugin/javascript/util/ScriptNative.h"

namespace mirvanel {

namespace {

const JSClass kSearchClass = {"TFileSearch", ScriptObjectHolder::kClassFlags, &ScriptObjectHolder::kClassOps,
                               JS_NULL_CLASS_SPEC, JS_NULL_CLASS_EXT, JS_NULL_OBJECT_OPS};

// Local wall-clock seconds, as the program's date-times count them.
std::int64_t LocalSeconds(std::int64_t utc) {
  std::time_t t = static_cast<std::time_t>(utc);
  std::tm local{};
  if (!localtime_r(&t, &local)) return utc;
  return utc + local.tm_gmtoff;
}

// Non-recursive glob with backtracking to the last "*": linear in practice
// for names, which are short.
bool Glob(const char* name, const char* mask) {
  const char* star = nullptr;
  const char* retry = nullptr;
  while (*name) {
    // On '*' remember where the star and the name stood; on a later mismatch retry one name byte
    // further on. "ab.txt" with "*.txt": the star first eats nothing, fails at '.', and after two
    // retries matches ".txt" to the end.
    if (*mask == '*') {
      star = mask++;
      retry = name;
    } else if (*mask == '?' || *mask == *name) {
      ++mask;
      ++name;
    } else if (star) {
      mask = star + 1;
      name = ++retry;
    } else {
      return false;
    }
  }
  while (*mask == '*') ++mask;
  return *mask == '\0';
}

template <class F>
bool Getter(JSContext* cx, unsigned argc, JS::Value* vp, F&& read) {
  return ScriptNative::Run(cx, argc, vp, [&](JS::CallArgs& args) {
    if (auto* s = ScriptObjectHolder::Get<TFileSearch>(args, &kSearchClass)) read(*s, args.rval());
    return true;
  });
}

bool GetResult(JSContext* cx, unsigned argc, JS::Value* vp) {
  return Getter(cx, argc, vp, [](TFileSearch& s, JS::MutableHandleValue v) { v.setBoolean(s.result()); });
}
bool GetIsDir(JSContext* cx, unsigned argc, JS::Value* vp) {
  return Getter(cx, argc, vp, [](TFileSearch& s, JS::MutableHandleValue v) { v.setBoolean(s.isdir()); });
}
bool GetSize(JSContext* cx, unsigned argc, JS::Value* vp) {
  return Getter(cx, argc, vp, [](TFileSearch& s, JS::MutableHandleValue v) { v.setNumber(static_cast<double>(s.size())); });
}
bool GetUnixTime(JSContext* cx, unsigned argc, JS::Value* vp) {
  return Getter(cx, argc, vp,
                [](TFileSearch& s, JS::MutableHandleValue v) { v.setNumber(static_cast<double>(s.unixtime())); });
}
bool GetName(JSContext* cx, unsigned argc, JS::Value* vp) {
  return ScriptNative::Run(cx, argc, vp, [&](JS::CallArgs& args) {
    auto* s = ScriptObjectHolder::Get<TFileSearch>(args, &kSearchClass);
    return !s || ScriptNative::Text(cx, args, s->name());
  });
}

bool Next(JSContext* cx, unsigned argc, JS::Value* vp) {
  return ScriptNative::Run(cx, argc, vp, [&](JS::CallArgs& args) {
    if (auto* s = ScriptObjectHolder::Get<TFileSearch>(args, &kSearchClass)) args.rval().setBoolean(s->next());
    return true;
  });
}

bool Close(JSContext* cx, unsigned argc, JS::Value* vp) {
  return ScriptNative::Run(cx, argc, vp, [&](JS::CallArgs& args) {
    if (auto* s = ScriptObjectHolder::Get<TFileSearch>(args, &kSearchClass)) s->close();
    return true;
  });
}

const JSPropertySpec kProperties[] = {
    JS_PSG("result", GetResult, JSPROP_ENUMERATE), JS_PSG("isdir", GetIsDir, JSPROP_ENUMERATE),
    JS_PSG("name", GetName, JSPROP_ENUMERATE),     JS_PSG("size", GetSize, JSPROP_ENUMERATE),
    JS_PSG("unixtime", GetUnixTime, JSPROP_ENUMERATE), JS_PS_END};

const JSFunctionSpec kFunctions[] = {JS_FN("next", Next, 0, JSPROP_ENUMERATE),
                                     JS_FN("close", Close, 0, JSPROP_ENUMERATE), JS_FS_END};

}  // namespace

TFileSearch::~TFileSearch() { close(); }

void TFileSearch::close() {
  if (dir_) closedir(dir_);
  dir_ = nullptr;
  result_ = false;
}

bool TFileSearch::NameMatches(const std::string& name, const std::string& mask) {
  // "*.*" is taken apart because as a glob it would demand a dot; so "README" matches it.
  return mask == "*.*" || Glob(name.c_str(), mask.c_str());
}

bool TFileSearch::first(const std::string& pattern) {
  close();
  std::size_t slash = pattern.rfind('/');
  folder_ = slash == std::string::npos ? std::string("./") : pattern.substr(0, slash + 1);
  mask_ = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
  if (mask_.empty()) return false;
  // A folder that can't be opened leaves dir_ null, so advance reports no match.
  dir_ = opendir(folder_.c_str());
  return advance();
}

bool TFileSearch::next() {
  if (!dir_) return result_ = false;
  return advance();
}

bool TFileSearch::advance() {
  result_ = false;
  if (!dir_) return false;
  while (dirent* e = readdir(dir_)) {
    std::string name = e->d_name;
    if (name == "." || name == ".." || !NameMatches(name, mask_)) continue;
    std::string path = folder_ + name;
    struct statx sx{};
    // Entries whose stat fails are skipped rather than ending the walk.
    if (statx(AT_FDCWD, path.c_str(), 0, STATX_TYPE | STATX_SIZE | STATX_BTIME | STATX_MTIME, &sx) != 0) continue;
    name_ = name;
    isdir_ = S_ISDIR(sx.stx_mode);
    size_ = isdir_ ? 0 : static_cast<std::int64_t>(sx.stx_size);
    // Birth time is used only when statx filled it, per stx_mask; else the modification time.
    std::int64_t t = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_mtime.tv_sec;
    unixtime_ = LocalSeconds(t);
    return result_ = true;
  }
  return false;
}

JSObject* TFileSearch::NewObject(JSContext* cx, const std::string& pattern) {
  auto search = std::make_unique<TFileSearch>();
  // first's result is not checked here: the script reads it from the result property.
  search->first(pattern);
  JS::RootedObject obj(cx, ScriptObjectHolder::New(cx, &kSearchClass, std::move(search)));
  if (!obj || !JS_DefineProperties(cx, obj, kProperties) || !JS_DefineFunctions(cx, obj, kFunctions)) return nullptr;
  return obj;
}

}  // namespace mirvanel
