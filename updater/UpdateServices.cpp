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
#include "updater/BoundedSink.h"

namespace mirvanel::updater {
namespace {

UpdateReply Fetch(const std::string& url, std::ostream& body) {
  THTTPSend http;
  http.Clear();
  http.BodyToCaller = true;
  http.BodyStream = &body;
  UpdateReply reply;
  // True only when the body arrived whole: its full Content-Length, the last
  // chunk, or the server's close for a body of unknown length.
  reply.complete = http.HTTPMethod("get", url);
  reply.status = http.ResultCode;
  return reply;
}

UpdateReply Get(const std::string& url) {
  std::string text;
  BoundedSink sink(kMaxUpdateListBytes, [&text](const char* data, std::size_t size) {
    text.append(data, size);
    return true;
  });
  std::ostream stream(&sink);
  UpdateReply reply = Fetch(url, stream);
  reply.body = std::move(text);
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
  s.fetch = Fetch;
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
