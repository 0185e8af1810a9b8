#include "engine/Tupdate.h"

#include <dlfcn.h>

#include <cstdio>
#include <exception>

#include "common/FileHelpers.h"
#include "common/RegistryHelpers.h"
#include "common/TimeHelpers.h"
#include "common/WindowMessages.h"

namespace mirvanel {
namespace {

constexpr double kDayLength = 1.0;
constexpr double kMissingCheckAge = 3.0;

// "2026-12-12T20:35:07": the same text in every locale, so a copy of the
// program started under another language reads what this one wrote.
std::string IsoText(DateTime value) {
  int y, mo, d, h, mi, s;
  DecodeDateTime(value, y, mo, d, h, mi, s);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", y, mo, d, h, mi, s);
  return text;
}

bool ParseIsoText(const std::string& text, DateTime& out) {
  int y, mo, d, h, mi, s, used = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &s, &used) != 6) return false;
  return static_cast<std::size_t>(used) == text.size() && EncodeDateTime(y, mo, d, h, mi, s, out);
}

void Log(const std::string& text) { std::fprintf(stderr, "mirvanel: %s\n", text.c_str()); }

}  // namespace

Tupdate::Tupdate(Setup setup) : setup_(std::move(setup)) {}

Tupdate::~Tupdate() {
  Stop();
  Join();
}

UpdateOwner Tupdate::Owner() {
  UpdateOwner owner{};
  owner.context = this;
  // A closed asker answers No and shows nothing.
  owner.notice = [](void* context, const char* caption, const char* text) {
    auto* self = static_cast<Tupdate*>(context);
    if (self->setup_.asker)
      self->setup_.asker->send(kUpdateNotice, reinterpret_cast<WParam>(caption ? caption : ""),
                               reinterpret_cast<LParam>(text), 0);
  };
  owner.ask = [](void* context, const char* caption, const char* text) -> std::int32_t {
    auto* self = static_cast<Tupdate*>(context);
    if (!self->setup_.asker || self->stopping_) return 0;
    return self->setup_.asker->send(kUpdateQuestion, reinterpret_cast<WParam>(caption ? caption : ""),
                                    reinterpret_cast<LParam>(text), 0) == 1
               ? 1
               : 0;
  };
  owner.stopped = [](void* context) -> std::int32_t { return static_cast<Tupdate*>(context)->stopping_ ? 1 : 0; };
  return owner;
}

void Tupdate::Start() {
  if (!thread_.joinable()) thread_ = std::thread([this] { Execute(); });
}

void Tupdate::Join() {
  if (thread_.joinable()) thread_.join();
}

std::string Tupdate::UpdateListAddress(const std::string& version) {
  return std::string(kUpdateServer) + kUpdateListPath + version;
}

std::vector<std::string> Tupdate::LauncherArguments(const Setup& setup) {
  std::vector<std::string> argv{setup.programFolder + "/" + kUpdateLauncherFile, setup.programPath};
  argv.insert(argv.end(), setup.arguments.begin(), setup.arguments.end());
  return argv;
}

void Tupdate::Execute() {
  const std::string path = setup_.programFolder + "/" + kUpdateLibraryFile;
  // Kept mapped after dlclose: a name lookup the library gave up on may still be
  // running its code on a thread of its own.
  void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (!library) {
    // A build without the library must still run: no close request.
    const char* why = dlerror();
    Log("update check skipped: " + std::string(why ? why : path));
    return;
  }
  const UpdateOwner owner = Owner();
  try {
    auto findUpdate = reinterpret_cast<FindUpdateProc>(dlsym(library, "findupdate"));
    if (findUpdate && findUpdate(&owner) == 1) {
      LaunchAndClose();
    } else if (DueForDailyCheck()) {
      if (auto checkUpdate = reinterpret_cast<CheckUpdateProc>(dlsym(library, "checkupdate"))) {
        const std::string address = UpdateListAddress(setup_.version);
        switch (checkUpdate(&owner, address.c_str())) {
          case 1:  // the library started what finishes the update itself
            if (setup_.window) setup_.window->send(kMsgCloseForUpdate, 0, 0, 0);
            break;
          case 2:
            LaunchAndClose();
            break;
          default:
            break;
        }
      }
    }
  } catch (const std::exception& e) {
    Log(std::string("update check failed: ") + e.what());
  } catch (...) {
    Log("update check failed");
  }
  dlclose(library);
}

bool Tupdate::DueForDailyCheck() {
  const DateTime now = NowDateTime();
  std::string stored;
  ReadRegString(HKEY_LOCAL_MACHINE, kLastUpdateTimePath, stored);
  DateTime last = 0;
  // A clock set back must not put the check off for good.
  if (!ParseIsoText(stored, last) || last > now) last = now - kMissingCheckAge;
  if (now - last < kDayLength) return false;
  // Before the check, so a check that fails waits a day too.
  WriteRegString(HKEY_LOCAL_MACHINE, kLastUpdateTimePath, IsoText(now));
  return true;
}

void Tupdate::LaunchAndClose() {
  // Its start is not checked: the program closes for the update either way.
  if (RunProgram(LauncherArguments(setup_), true) < 0) Log("the update launcher could not be started");
  if (setup_.window) setup_.window->send(kMsgCloseForUpdate, 0, 0, 0);
}

}  // namespace mirvanel
