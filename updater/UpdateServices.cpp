#include "updater/UpdateServices.h"

#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "common/FileHelpers.h"
#include "common/RegistryHelpers.h"
#include "common/THTTPSend.h"

namespace mirvanel::updater {
namespace {

UpdateReply Get(const std::string& url) {
  THTTPSend http;
  http.Clear();
  UpdateReply reply;
  // True only when the body arrived whole: its full Content-Length, the last
  // chunk, or the server's close for a body of unknown length.
  reply.complete = http.HTTPMethod("get", url);
  reply.status = http.ResultCode;
  reply.body = std::move(http.Document);
  return reply;
}

int Wait(int pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

UpdateServices SystemUpdateServices() {
  UpdateServices s;
  s.get = Get;
  s.readRegString = [](const std::string& path, std::string& value) {
    return ReadRegString(HKEY_LOCAL_MACHINE, path, value);
  };
  s.writeRegString = [](const std::string& path, const std::string& value) {
    return WriteRegString(HKEY_LOCAL_MACHINE, path, value);
  };
  s.run = [](const std::vector<std::string>& argv) { return RunProgram(argv, true) > 0; };
  s.runAndWait = [](const std::vector<std::string>& argv) {
    int pid = RunProgram(argv, true);
    return pid > 0 ? Wait(pid) : -1;
  };
  s.openAddress = [](const std::string& url) { RunProgram({"xdg-open", url}, true); };
  s.log = [](const std::string& text) { std::fprintf(stderr, "gestrel: %s\n", text.c_str()); };
  return s;
}

}  // namespace mirvanel::updater
