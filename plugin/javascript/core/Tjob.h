// One run of a script on a worker thread of its own: a fresh engine made on
// that thread, the include lines expanded, the text evaluated, and the
// script's plug_zentrava.init(blog) called. Everything the script shows or
// asks goes to the window as a blocking message (2025-2037); the window
// answers on its own thread while the job waits.
//
// Stop sets the blog's stopped flag at once; a script still running half a
// second later is ended by the engine. Natives that block poll the flag.
//
// The creator owns the job and destroys it after the finished notice (the
// destructor stops and joins, so the window must not be answering the job
// then: close its message target first).
#pragma once

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/MessageTarget.h"
#include "plugin/javascript/core/IncludeMap.h"
#include "plugin/javascript/core/ScriptMessages.h"
#include "plugin/javascript/core/ScriptSetup.h"
#include "plugin/javascript/core/Tjsblog.h"

namespace mirvanel {

class TJSEngine;

class Tjob {
public:
  // How long a stopped script may go on before the engine ends it.
  static constexpr std::chrono::milliseconds kStopGrace{500};
  // The job thread's stack: room for deep script recursion to end in the
  // engine's "too much recursion" rather than in a crash.
  static constexpr std::size_t kStackSize = 16u * 1024 * 1024;

  // scriptText: UTF-8; fileName: the script's full path, "" when unsaved.
  Tjob(std::shared_ptr<MessageTarget> window, std::string scriptText, std::string fileName, ScriptSetup setup = {});
  ~Tjob();
  Tjob(const Tjob&) = delete;
  Tjob& operator=(const Tjob&) = delete;

  // Called on the job thread as its very last act; must not block (a window
  // queues it for its own thread, then destroys the job).
  void setOnFinished(std::function<void()> onFinished) { onFinished_ = std::move(onFinished); }

  bool Start();
  void Stop();
  bool finished() const { return finished_.load(); }
  bool waitFinished(std::chrono::milliseconds timeout);

  Tjsblog& blog() { return blog_; }

  // For the window while it handles 2031: the job waits, the map is still.
  const IncludeMap& includes() const { return includes_; }
  // For the window while it handles 2028 and 2030.
  void setAnswer(std::string answer);

  // Job thread: the window's end of the protocol.
  void PostLine(int type, const std::string& text);
  void clearOutput();
  void alert(const std::string& text, int kind);
  std::string prompt(const std::string& text, const std::string& defaultText);
  void setStatus(const std::string& text);
  std::string status();
  int confirm(const std::string& text);
  // 2033-2037 with a request record; the window's result.
  LResult request(ScriptMessage message, TDialogRequest& request, LParam lParam = 0);

  // Job thread: stop requested; a native that waits uses sleepFor, which
  // returns early (false) on stop.
  bool stopRequested() const { return stop_.load(); }
  bool sleepFor(std::chrono::milliseconds duration);

  // Job thread: runs call on the window's thread (message 2038) and waits for
  // it; a closed window runs nothing.
  void runOnWindowThread(const std::function<void()>& call);

  // Actions Stop() runs on its own thread, for waits a flag cannot reach (a
  // blocked socket). removeAbortAction waits for a running action to return,
  // so the action's objects may go right after it.
  int addAbortAction(std::function<void()> action);
  void removeAbortAction(int id);

private:
  static void* Entry(void* self);
  void run();
  void body();
  void watch();
  void endFailed(TJSEngine& engine, const char* text);
  LResult send(unsigned message, WParam wParam, LParam lParam);

  std::shared_ptr<MessageTarget> window_;
  std::string scriptText_;
  std::string fileName_;
  ScriptSetup setup_;
  Tjsblog blog_;
  IncludeMap includes_;
  std::function<void()> onFinished_;

  std::mutex mutex_;
  std::condition_variable cv_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> finished_{false};
  bool done_ = false;             // under mutex_
  TJSEngine* engine_ = nullptr;   // under mutex_: the watchdog may end it
  std::string answer_;            // under mutex_
  std::mutex abortMutex_;
  std::vector<std::pair<int, std::function<void()>>> abortActions_;  // under abortMutex_
  int nextAbortId_ = 0;                                              // under abortMutex_
  pthread_t thread_{};
  bool started_ = false;
  std::thread watchdog_;
};

}  // namespace mirvanel
