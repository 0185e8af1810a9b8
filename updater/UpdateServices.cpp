#include "updater/UpdateServices.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>

#include "common/RegistryHelpers.h"
#include "updater/HttpsGet.h"

extern char** environ;

namespace mirvanel::updater {
namespace {

constexpr int kTimeoutMs = 90000;

pid_t Spawn(const std::vector<std::string>& args, bool searchPath) {
  if (args.empty()) return -1;
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  int rc = searchPath ? posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ)
                      : posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
  return rc == 0 ? pid : -1;
}

int Wait(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

UpdateServices SystemUpdateServices() {
  UpdateServices s;
  s.get = [](const std::string& url) { return HttpsGet(url, kTimeoutMs); };
  s.readRegString = [](const std::string& path, std::string& value) {
    return ReadRegString(HKEY_LOCAL_MACHINE, path, value);
  };
  s.writeRegString = [](const std::string& path, const std::string& value) {
    return WriteRegString(HKEY_LOCAL_MACHINE, path, value);
  };
  s.run = [](const std::vector<std::string>& argv) { return Spawn(argv, false) > 0; };
  s.runAndWait = [](const std::vector<std::string>& argv) {
    pid_t pid = Spawn(argv, false);
    return pid > 0 ? Wait(pid) : -1;
  };
  s.openAddress = [](const std::string& url) { Spawn({"xdg-open", url}, true); };
  s.log = [](const std::string& text) { std::fprintf(stderr, "gestrel: %s\n", text.c_str()); };
  return s;
}

}  // namespace mirvanel::updater
