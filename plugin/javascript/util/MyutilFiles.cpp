/*
 * Builds the myutil file and folder functions for the script engine. Each native wraps its work in
 * ScriptNative::Run, takes its path through ScriptNative's path helpers and answers through
 * args.rval() or ScriptNative::Text. Natives that create, delete, copy or move go through Change,
 * which answers false when the context has no Tjob and hands the job to copy and move so its stop
 * check can reach FileCopy. Queries and path splitting run with or without a job and cut the
 * converted path at its last '/'. Functions() gathers everything into one static table of script
 * names, natives and argument counts.
 */
#include "plugin/javascript/util/MyutilFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include "common/FileHelpers.h"
#include "common/RegistryHelpers.h"
#include "platform/Folders.h"
#include "plugin/javascript/core/Tjob.h"
#include "plugin/javascript/util/FileCopy.h"
#include "plugin/javascript/util/ScriptNative.h"
#include "plugin/javascript/util/TFileSearch.h"

namespace mirvanel {

namespace {

using Args = JS::CallArgs;

// Only '/' is looked for, and paths reach it after ScriptNative::Path or PathArg; npos means the
// path has no folder part.
std::size_t LastSeparator(const std::string& path) { return path.find_last_of('/'); }

// An empty path is refused before stat is called; a failing stat, such as a missing path, also
// gives false.
bool IsDir(const std::string& path) {
  struct stat st{};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Anything stat finds that is not a directory counts, so devices and pipes pass too; IsProgram in
// MyutilSystem asks S_ISREG instead.
bool IsFile(const std::string& path) {
  struct stat st{};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// The check captures the job pointer, so it is only valid while that job lives; copy and move hand
// it to FileCopy as its StopCheck.
FileCopy::StopCheck StopOf(Tjob* job) {
  return [job] { return job->stopRequested(); };
}

// A function that changes files: false without a job.
template <class F>
bool Change(JSContext* cx, unsigned argc, JS::Value* vp, F&& change) {
  // The && short-circuits, so change never runs without a job and the script sees false. A false
  // from change also reaches the script only as a false value, while Run still gets true.
  return ScriptNative::Run(cx, argc, vp, [&](Args& args) {
    Tjob* job = ScriptNative::JobOf(cx);
    args.rval().setBoolean(job && change(args, job));
    return true;
  });
}

// An empty converted path gives false without calling ForceFolders.
bool ForceDirectories(JSContext* cx, unsigned argc, JS::Value* vp) {
  return Change(cx, argc, vp, [&](Args& args, Tjob*) {
    std::string path = ScriptNative::Path(ScriptNative::OnlyText(cx, args));
    return !path.empty() && ForceFolders(path);
  });
}

// IsFile first keeps unlink away from directories; a missing file gives false.
bool DeleteFile(JSContext* cx, unsigned argc, JS::Value* vp) {
  return Change(cx, argc, vp, [&](Args& args, Tjob*) {
    std::string path = ScriptNative::Path(ScriptNative::OnlyText(cx, args));
    return IsFile(path) && ::unlink(path.c_str()) == 0;
  });
}

// rmdir only removes an empty directory, so a folder with contents, like any other failure, ends
// as false.
bool RemoveDir(JSContext* cx, unsigned argc, JS::Value* vp) {
  return Change(cx, argc, vp, [&](Args& args, Tjob*) {
    std::string path = ScriptNative::PathArg(cx, args, 0);
    return !path.empty() && ::rmdir(path.c_str()) == 0;
  });
}

// The third argument is read as a flag that defaults to false when absent and is passed on as
// Copy's third parameter, next to the job's stop check.
bool CopyFile(JSContext* cx, unsigned argc, JS::Value* vp) {
  return Change(cx, argc, vp, [&](Args& args, Tjob* job) {
    return FileCopy::Copy(ScriptNative::PathArg(cx, args, 0), ScriptNative::PathArg(cx, args, 1),
                          JSConvert::FlagArg(args, 2, false), StopOf(job));
  });
}

// Same shape as CopyFile but with no flag; the stop check travels with the two paths.
bool MoveFile(JSContext* cx, unsigned argc, JS::Value* vp) {
  return Change(cx, argc, vp, [&](Args& args, Tjob* job) {
    return FileCopy::Move(ScriptNative::PathArg(cx, args, 0), ScriptNative::PathArg(cx, args, 1), StopOf(job));
  });
}

// Needs no job, since it only reads; a directory gives false here and true in DirectoryExists.
bool FileExists(JSContext* cx, unsigned argc, JS::Value* vp) {
  return ScriptNative::Run(cx, argc, vp, [&](Args& args) {
    args.rval().setBoolean(IsFile(ScriptNative::Path(ScriptNative::OnlyText(cx, args))));
    return true;
  });
}

bool DirectoryExists(JSContext* cx, unsigned argc, JS::Value* vp) {
  return ScriptNative::Run(cx, argc, vp, [&](Args& args) {
    args.rval().setBoolean(IsDir(ScriptNative::Path(ScriptNative::OnlyText(cx, args))));
    return true;
  });
}

// An empty path is handed back as is, without calling GetUniqueFileName.
bool MakeUniqFileName(JSContext* cx, unsigned argc, JS::Value* vp) {
  return ScriptNative::Run(cx, argc, vp, [&](Args& args) {
    std::string path = ScriptNative::Path(ScriptNative::OnlyText(cx, args)), result;
    if (path.empty()) return ScriptNative::Text(cx, args, path);
    GetUniqueFileName(path, result);
    return ScriptNative::Text(cx, args, result);
  });
}

// The size goes through double, exact for byte counts up to 2^53; a missing path and a directory
// both give 0, the same as an empty file.
bool GetFileSize(JSContext* cx, unsigned argc, JS::Value* vp) {
  return ScriptNative::Run(cx, argc, vp, [&](Args& args) {
    std::string path = ScriptNative::PathArg(cx, args, 0);
    args.rval().setNumber(IsFile(path) ? static_cast<double>(GetFileSize64(path)) : 0.0);
    return true;
  });
}

// A null object from TFileSearch::NewObject makes Run's body return false, and no return value is
// set.
bool FileFindFirst(JSContext* cx, unsigned argc, JS::Value* vp) {
  return ScriptNative::Run(cx, argc, vp, [&](Args& args) {
    JSObject* search = TFileSearch::NewObject(cx, ScriptNative::Path(ScriptNative::OnlyText(cx, args)));
    if (!search) return false;
    args.rval().setObject(*search);
    return true;
  });
}

// Keeps the trailing '/': '/a/b.txt' gives '/a/', and 'b.txt' gives ''.
bool ExtractFilePath(JSContext* cx, unsigned argc, JS::Value* vp) {
  return ScriptNative::Run(cx, argc, vp, [&](Args& args) {
    std::string path = ScriptNative::Path(ScriptNative::OnlyText(cx, args));
    std::size_t at = LastSeparator(path);
    return ScriptNative::Text(cx, args, at == std::string::npos ? std::string() : path.substr(0, at + 1));
  });
}

// Drops the trailing '/': '/a/b.txt' gives '/a', '/b.txt' gives '/' through the root case, and
// 'b.txt' gives ''.
bool ExtractFileDir(JSContext* cx, unsigned argc, JS::Value* vp) {
  return ScriptNative::Run(cx, argc, vp, [&](Args& args) {
    std::string path = ScriptNative::Path(ScriptNative::OnlyText(cx, args));
    std::size_t at = LastSeparator(path);
    // The root keeps its "/": it has no other name.
    return ScriptNative::Text(cx, args, at == std::string::npos ? std::string() : path.substr(0, at == 0 ? 1 : at));
  });
}

// Everything after the last '/', or the whole path without one: '/a/b.txt' gives 'b.txt', '/a/'
// gives ''.
bool ExtractFileName(JSContext* cx, unsigned argc, JS::Value* vp) {
  return ScriptNative::Run(cx, argc, vp, [&](Args& args) {
    std::string path = ScriptNative::Path(ScriptNative::OnlyText(cx, args));
    std::size_t at = LastSeparator(path);
    return ScriptNative::Text(cx, args, at == std::string::npos ? path : path.substr(at + 1));
  });
}

// A dot counts only after the last '/': '/a.d/b' has its dot before the separator and gives npos,
// '/a/b.tar.gz' gives the last dot, and '/a/.cfg' counts its leading dot.
std::size_t ExtPos(const std::string& path) {
  std::size_t dot = path.rfind('.');
  std::size_t sep = LastSeparator(path);
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return std::string::npos;
  return dot;
}

// The dot is included: '/a/b.txt' gives '.txt'.
bool ExtractFileExt(JSContext* cx, unsigned argc, JS::Value* vp) {
  return ScriptNative::Run(cx, argc, vp, [&](Args& args) {
    std::string path = ScriptNative::Path(ScriptNative::OnlyText(cx, args));
    std::size_t dot = ExtPos(path);
    return ScriptNative::Text(cx, args, dot == std::string::npos ? std::string() : path.substr(dot));
  });
}

bool ChangeFileExt(JSContext* cx, unsigned argc, JS::Value* vp) {
  return ScriptNative::Run(cx, argc, vp, [&](Args& args) {
    std::string path = ScriptNative::PathArg(cx, args, 0);
    std::size_t dot = ExtPos(path);
    // substr(0, npos) keeps the whole path when there is no extension, so 'x' with '.bak' gives
    // 'x.bak', as does 'x.txt'. The second argument is appended as given, so any dot must come
    // from the script.
    return ScriptNative::Text(cx, args, path.substr(0, dot) + JSConvert::TextArg(cx, args, 1));
  });
}

// Our own dummy so the plug-in's folder is found from an address inside it.
bool GetModuleDir(JSContext* cx, unsigned argc, JS::Value* vp) {
  return ScriptNative::Run(cx, argc, vp, [&](Args& args) {
    // ModuleFolder is given this function's own address, and the '/' appended makes the result end
    // like the other folder names.
    return ScriptNative::Text(cx, args, ModuleFolder(reinterpret_cast<const void*>(&GetModuleDir)) + "/");
  });
}

// Fixed answers with no lookup: '/' here, '/usr/lib/' for the system folder.
bool GetWindowsDir(JSContext* cx, unsigned argc, JS::Value* vp) {
  return ScriptNative::Run(cx, argc, vp, [&](Args& args) { return ScriptNative::Text(cx, args, "/"); });
}

bool GetSystemDir(JSContext* cx, unsigned argc, JS::Value* vp) {
  return ScriptNative::Run(cx, argc, vp, [&](Args& args) { return ScriptNative::Text(cx, args, "/usr/lib/"); });
}

bool GetProgramFilesDir(JSContext* cx, unsigned argc, JS::Value* vp) {
  return ScriptNative::Run(cx, argc, vp, [&](Args& args) {
    // The default stays unless a job runs and the registry read succeeds; without a job the store
    // is never consulted, and a failed read skips the conversion below.
    std::string folder = "/opt/";
    if (ScriptNative::JobOf(cx) &&
        ReadRegString(RegRoot::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\ProgramFilesDir", folder)) {
      folder = ScriptNative::Path(folder);
      // The read value is turned into a path and given a trailing '/'; an empty value becomes '/'.
      if (folder.empty() || folder.back() != '/') folder += '/';
    }
    return ScriptNative::Text(cx, args, folder);
  });
}

// A number without a folder here ends the run with the old error text.
bool GetSpecialFolderNative(JSContext* cx, unsigned argc, JS::Value* vp) {
  return ScriptNative::Run(cx, argc, vp, [&](Args& args) {
    std::string path;
    // GetSpecialFolder's return value is ignored; path goes to the script as the call left it.
    GetSpecialFolder(ScriptNative::OnlyInt(args, 0), path);
    return ScriptNative::Text(cx, args, path);
  });
}

bool GetVersion(JSContext* cx, unsigned argc, JS::Value* vp) {
  return ScriptNative::Run(cx, argc, vp, [&](Args& args) {
    std::string path = ScriptNative::Path(ScriptNative::OnlyText(cx, args));
    // Only paths IsFile accepts are asked for a version; anything else gives ''.
    return ScriptNative::Text(cx, args, IsFile(path) ? GetFileVersion(path) : std::string());
  });
}

}  // namespace

const std::vector<TJSObject::FunctionSpec>& MyutilFiles::Functions() {
  // Built once, on the first call, and then shared; each number is the argument count registered
  // with the name.
  static const std::vector<TJSObject::FunctionSpec> kFunctions = {
      {"forcedirectories", &ForceDirectories, 1}, {"deletefile", &DeleteFile, 1},
      {"fileexists", &FileExists, 1},             {"makeuniqfilename", &MakeUniqFileName, 1},
      {"getmoduledir", &GetModuleDir, 0},         {"directoryexists", &DirectoryExists, 1},
      {"filefindfirst", &FileFindFirst, 1},       {"extractfilepath", &ExtractFilePath, 1},
      {"extractfiledir", &ExtractFileDir, 1},     {"extractfilename", &ExtractFileName, 1},
      {"extractfileext", &ExtractFileExt, 1},     {"changefileext", &ChangeFileExt, 2},
      {"getwindowsdir", &GetWindowsDir, 0},       {"getprogramfilesDir", &GetProgramFilesDir, 0},
      {"getsystemdir", &GetSystemDir, 0},         {"getspecialfolder", &GetSpecialFolderNative, 1},
      {"getversion", &GetVersion, 1},             {"getfilesize", &GetFileSize, 1},
      {"copyfile", &CopyFile, 2},                 {"movefile", &MoveFile, 2},
      {"removedir", &RemoveDir, 1},
  };
  return kFunctions;
}

}  // namespace mirvanel
