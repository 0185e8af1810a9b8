/*
 * Provides myutil's date conversion, process start, pauses, file and folder dialogs, status
 * balloon and version natives. Natives that start, wait for or show something first look up the
 * context's Tjob and answer 0, -1 or '' without one. Dialogs go to the job as a TDialogRequest,
 * and the natives read its fields after job->request returns. ShellExecute and RunAndWait are
 * public static members: one starts a program or the desktop opener and returns a code. The other
 * spawns a command line in its own process group and polls it every 20 ms until it exits or the
 * job's sleepFor returns false.
 */
#include "plugin/javascript/util/MyutilSystem.h"

#include <dlfcn.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>

#include "common/FileHelpers.h"
#include "common/LocalDateText.h"
#include "common/TimeHelpers.h"
#include "platform/ModuleVersion.h"
#include "plugin/javascript/core/Tjob.h"
#include "plugin/javascript/util/ScriptBalloon.h"
#include "plugin/javascript/util/ScriptNative.h"

// The process environment, handed unchanged to the spawned program.
extern char** environ;

namespace mirvanel {

namespace {

using Args = JS::CallArgs;
using namespace std::chrono_literals;

bool Test(JSContext* cx, unsigned argc, JS::Value* vp) {
  return ScriptNative::Run(cx, argc, vp, [](Args&) { return true; });
}

bool Now(JSContext* cx, unsigned argc, JS::Value* vp) {
  return ScriptNative::Run(cx, argc, vp, [&](Args& args) { return ScriptNative::Text(cx, args, FormatLocalDateTime(LocalNow())); });
}

bool DateTimeToUnixNative(JSContext* cx, unsigned argc, JS::Value* vp) {
  return ScriptNative::Run(cx, argc, vp, [&](Args& args) {
    auto value = ParseLocalDateTime(JSConvert::TextArg(cx, args, 0));
    // Text that ParseLocalDateTime rejects gives 0, the same number as the epoch itself.
    args.rval().setNumber(value ? static_cast<double>(DateTimeToUnix(*value)) : 0.0);
    return true;
  });
}

bool UnixToDateTimeNative(JSContext* cx, unsigned argc, JS::Value* vp) {
  return ScriptNative::Run(cx, argc, vp, [&](Args& args) {
    // A missing or non-number argument counts as 0 seconds; the value is rounded to the nearest
    // whole second before conversion.
    double seconds = args.length() > 0 && args[0].isNumber() ? args[0].toNumber() : 0.0;
    // Beyond the years the date text can hold there is no date.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 2.5e11) return ScriptNative::Text(cx, args, "");
    return ScriptNative::Text(cx, args, FormatLocalDateTime(UnixToDateTime(std::llround(seconds))));
  });
}

bool ShellExecuteNative(JSContext* cx, unsigned argc, JS::Value* vp) {
  return ScriptNative::Run(cx, argc, vp, [&](Args& args) {
    // Arguments 1, 2 and 3 are file, parameters and folder, and argument 0 is not read. Without a
    // job 0 is answered, which none of ShellExecute's own codes uses.
    if (!ScriptNative::JobOf(cx)) {
      args.rval().setInt32(0);
      return true;
    }
    args.rval().setInt32(MyutilSystem::ShellExecute(ScriptNative::PathArg(cx, args, 1), JSConvert::TextArg(cx, args, 2),
                                                    ScriptNative::PathArg(cx, args, 3)));
    return true;
  });
}

bool WinExecAndWait(JSContext* cx, unsigned argc, JS::Value* vp) {
  return ScriptNative::Run(cx, argc, vp, [&](Args& args) {
    Tjob* job = ScriptNative::JobOf(cx);
    // -1 without a job, the same value RunAndWait gives when nothing starts or the job stops.
    args.rval().setInt32(job ? MyutilSystem::RunAndWait(JSConvert::TextArg(cx, args, 0), *job) : -1);
    return true;
  });
}

bool Sleep(JSContext* cx, unsigned argc, JS::Value* vp) {
  return ScriptNative::Run(cx, argc, vp, [&](Args& args) {
    int ms = JSConvert::IntArg(args, 0);
    // A missing or non-positive duration returns at once; sleepFor's result is ignored here.
    if (Tjob* job = ScriptNative::JobOf(cx); job && ms > 0) job->sleepFor(std::chrono::milliseconds(ms));
    return true;
  });
}

// 2034 and 2035: the chosen file(s), empty on Cancel.
bool FileDialog(JSContext* cx, unsigned argc, JS::Value* vp, ScriptMessage message) {
  return ScriptNative::Run(cx, argc, vp, [&](Args& args) {
    // Argument 1 goes through PathArg and the others are plain texts and a flag. The answer is
    // read from request.result after job->request returns, so the request must be filled in by
    // then.
    Tjob* job = ScriptNative::JobOf(cx);
    if (!job) return ScriptNative::Text(cx, args, "");
    TDialogRequest request;
    request.text0 = JSConvert::TextArg(cx, args, 0);
    request.text1 = ScriptNative::PathArg(cx, args, 1);
    request.text2 = JSConvert::TextArg(cx, args, 2);
    request.text3 = JSConvert::TextArg(cx, args, 3);
    request.flag0 = JSConvert::FlagArg(args, 4);
    job->request(message, request);
    return ScriptNative::Text(cx, args, request.result);
  });
}

bool OpenDialog(JSContext* cx, unsigned argc, JS::Value* vp) { return FileDialog(cx, argc, vp, kScriptOpenDialog); }
bool SaveDialog(JSContext* cx, unsigned argc, JS::Value* vp) { return FileDialog(cx, argc, vp, kScriptSaveDialog); }

bool SelectDirectory(JSContext* cx, unsigned argc, JS::Value* vp) {
  return ScriptNative::Run(cx, argc, vp, [&](Args& args) {
    Tjob* job = ScriptNative::JobOf(cx);
    // Unlike the file dialogs, the answer is read from text1, the field filled from argument 1.
    if (!job) return ScriptNative::Text(cx, args, "");
    TDialogRequest request;
    request.text0 = JSConvert::TextArg(cx, args, 0);
    request.text1 = ScriptNative::PathArg(cx, args, 1);
    request.flag0 = JSConvert::FlagArg(args, 2);
    request.flag1 = JSConvert::FlagArg(args, 3);
    request.flag2 = JSConvert::FlagArg(args, 4);
    job->request(kScriptSelectDirectory, request);
    return ScriptNative::Text(cx, args, request.text1);
  });
}

// Shown on the window's thread: the balloon is a widget.
bool ShowStatusBalloon(JSContext* cx, unsigned argc, JS::Value* vp) {
  return ScriptNative::Run(cx, argc, vp, [&](Args& args) {
    Tjob* job = ScriptNative::JobOf(cx);
    if (!job) return true;
    // Text, title, kind and timeout are read on the script's thread before the hand-off; kind and
    // timeout default to 0.
    std::string text = JSConvert::TextArg(cx, args, 0), title = JSConvert::TextArg(cx, args, 1);
    int kind = JSConvert::IntArg(args, 2, 0);
    std::int32_t timeout = JSConvert::IntArg(args, 3, 0);
    ScriptNative::RunOnWindowThread(cx, [&] { ScriptBalloon::Show(text, title, kind, timeout); });
    return true;
  });
}

bool PluginVersion(JSContext* cx, unsigned argc, JS::Value* vp) {
  return ScriptNative::Run(cx, argc, vp, [&](Args& args) {
    // dladdr on this function's own address finds the shared object holding it. If the lookup
    // fails or gives no file name, the version stays empty.
    Dl_info info{};
    std::string version;
    if (dladdr(reinterpret_cast<const void*>(&PluginVersion), &info) != 0 && info.dli_fname)
      version = GetFileVersion(info.dli_fname);
    return ScriptNative::Text(cx, args, version);
  });
}

bool IsProgram(const std::string& path) {
  struct stat st{};
  // A regular file the process may execute; directories fail S_ISREG even with their x bit set.
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

// Anything containing '://' is taken as an address and goes to xdg-open without a stat. A local
// executable is run itself with the parameters split by SplitCommandLine, any other existing path
// goes to xdg-open, and a missing one gives kMissing. A RunProgram result above 0 maps to
// kStarted, 42, which is above 32.
int MyutilSystem::ShellExecute(const std::string& file, const std::string& parameters, const std::string& folder) {
  constexpr int kStarted = 42, kMissing = 2, kNoOpener = 31;
  if (file.empty()) return kMissing;
  bool address = file.find("://") != std::string::npos;
  if (!address && IsProgram(file)) {
    std::vector<std::string> argv{file};
    for (std::string& a : SplitCommandLine(parameters)) argv.push_back(std::move(a));
    return RunProgram(argv, true, folder) > 0 ? kStarted : kNoOpener;
  }
  struct stat st{};
  if (!address && ::stat(file.c_str(), &st) != 0) return kMissing;
  return RunProgram({"xdg-open", file}, true, folder) > 0 ? kStarted : kNoOpener;
}

// argv points into the strings of arguments, so these must stay alive and unchanged until
// posix_spawnp returns. An empty command line gives -1 before anything is spawned.
int MyutilSystem::RunAndWait(const std::string& commandLine, Tjob& job) {
  std::vector<std::string> arguments = SplitCommandLine(commandLine);
  if (arguments.empty()) return -1;
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // A group of its own, so a Stop ends what it started too.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
  // Group 0 makes the child's pid its group id, which lets kill(-pid) below reach everything it
  // started.
  posix_spawnattr_setpgroup(&attr, 0);
  pid_t pid = -1;
  // posix_spawnp searches PATH for argv[0]; a non-zero rc is an error number and ends the call
  // with -1.
  int rc = posix_spawnp(&pid, argv[0], nullptr, &attr, argv.data(), environ);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) return -1;
  for (;;) {
    int status = 0;
    // WNOHANG returns 0 while the child runs, so the loop goes on to the pause; a child ended by a
    // signal reports -1 as its exit code.
    pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (done < 0 && errno != EINTR) return -1;
    // A false from sleepFor means the job is ending: the whole group is killed and the child
    // reaped, with EINTR retried, before -1 is returned.
    if (!job.sleepFor(20ms)) {
      ::kill(-pid, SIGKILL);
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      return -1;
    }
  }
}

const std::vector<TJSObject::FunctionSpec>& MyutilSystem::Functions() {
  // Built once, on the first call; each number is the argument count registered with the name.
  static const std::vector<TJSObject::FunctionSpec> kFunctions = {
      {"test", &Test, 0},
      {"now", &Now, 0},
      {"datetimetounix", &DateTimeToUnixNative, 1},
      {"unixtodatetime", &UnixToDateTimeNative, 1},
      {"shellexecute", &ShellExecuteNative, 5},
      {"winexecandwait32", &WinExecAndWait, 2},
      {"sleep", &Sleep, 1},
      {"opendialog", &OpenDialog, 4},
      {"savedialog", &SaveDialog, 4},
      {"selectdirectory", &SelectDirectory, 1},
      {"showstatusballon", &ShowStatusBalloon, 4},
      {"pluginversion", &PluginVersion, 0},
  };
  return kFunctions;
}

}  // namespace mirvanel
