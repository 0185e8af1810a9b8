#include "updater/UpdateServices.h"

#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <cstdio>
#include <ctime>

#include "common/FileHelpers.h"
#include "common/RegistryHelpers.h"
#include "common/THTTPSend.h"
#include "updater/BoundedSink.h"

extern char** environ;

namespace mirvanel::updater {
namespace {

constexpr auto kStopPoll = std::chrono::milliseconds(50);

// Aborts the client's blocked read as soon as the program says it closes;
// joined before the transfer returns, so it never outlives the library call.
class StopWatch {
public:
  StopWatch(THTTPSend& http, const std::function<bool()>& stopped) {
    if (!stopped) return;
    thread_ = std::thread([this, &http, &stopped] {
      std::unique_lock lock(mutex_);
      while (!done_) {
        if (stopped()) {
          http.Abort();
          return;
        }
        cv_.wait_for(lock, kStopPoll);
      }
    });
  }
  ~StopWatch() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool done_ = false;
  std::thread thread_;
};

UpdateReply Fetch(const std::string& url, std::ostream& body, const std::function<bool()>& stopped) {
  UpdateReply reply;
  if (stopped && stopped()) return reply;
  THTTPSend http;
  http.Clear();
  http.BodyToCaller = true;
  http.BodyStream = &body;
  StopWatch watch(http, stopped);
  // True only when the body arrived whole: its full Content-Length, the last
  // chunk, or the server's close for a body of unknown length.
  reply.complete = http.HTTPMethod("get", url);
  reply.status = http.ResultCode;
  return reply;
}

UpdateReply Get(const std::string& url, const std::function<bool()>& stopped) {
  std::string text;
  BoundedSink sink(kMaxUpdateListBytes, [&text](const char* data, std::size_t size) {
    text.append(data, size);
    return true;
  });
  std::ostream stream(&sink);
  UpdateReply reply = Fetch(url, stream, stopped);
  reply.body = std::move(text);
  return reply;
}

// The one program the check waits for: a child of ours, reaped right here.
int RunAndWait(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (argv.size() < 2 || posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

UpdateServices SystemUpdateServices(std::function<bool()> stopped) {
  UpdateServices s;
  s.get = [stopped](const std::string& url) { return Get(url, stopped); };
  s.fetch = [stopped](const std::string& url, std::ostream& body) { return Fetch(url, body, stopped); };
  s.readRegString = [](const std::string& path, std::string& value) {
    return ReadRegString(HKEY_LOCAL_MACHINE, path, value);
  };
  s.writeRegString = [](const std::string& path, const std::string& value) {
    return WriteRegString(HKEY_LOCAL_MACHINE, path, value);
  };
  s.run = [](const std::vector<std::string>& argv) { return RunProgram(argv, true) > 0; };
  s.runAndWait = RunAndWait;
  s.openAddress = [](const std::string& url) { RunProgram({"xdg-open", url}, true); };
  s.log = [](const std::string& text) { std::fprintf(stderr, "gestrel: %s\n", text.c_str()); };
  return s;
}

}  // namespace mirvanel::updater
