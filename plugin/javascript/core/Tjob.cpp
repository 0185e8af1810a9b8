/*
 * Runs one script on a pthread with a kStackSize stack, watched by a separate std::thread. body
 * makes the engine, expands includes, evaluates the text, calls plug_zentrava.init with the blog
 * object, and posts one closing line. Every exchange with the window is a blocking send, and
 * answers come back through answer_ under mutex_. Stop sets the stop flags, wakes all waiters and
 * runs abort actions. If the script is still running after kStopGrace, the watchdog has the engine
 * terminate it.
 */
#include "plugin/javascript/core/Tjob.h"

#include "plugin/javascript/core/TJSEngine.h"
#include "plugin/javascript/core/TJSFunction.h"
#include "plugin/javascript/core/TJSObject.h"

namespace mirvanel {

namespace {
// Fixed texts posted to the window as output lines; body and endFailed choose among them.
const char* const kRunning = "실행중...";
const char* const kStopped = "중지 하였습니다.";
const char* const kEvalFailed = "스크립트 코드 실행 실패";
const char* const kNoInit = "init 펑션을 찾을수 없습니다.";
const char* const kNullResult = "실행이 모두 완료되었으나 리턴값이 실패입니다.";
const char* const kDone = "실행이 모두 완료되었습니다.";
const char* const kNoEngine = "스크립트 엔진을 시작할 수 없습니다.";
}  // namespace

Tjob::Tjob(std::shared_ptr<MessageTarget> window, std::string scriptText, std::string fileName, ScriptSetup setup)
    : window_(std::move(window)),
      scriptText_(std::move(scriptText)),
      fileName_(std::move(fileName)),
      setup_(std::move(setup)) {
  // The blog object asks the host only where the host lives.
  blog_.SetMainThreadCall([this](const std::function<void()>& call) { runOnWindowThread(call); });
}

Tjob::~Tjob() {
  // Stopping first wakes the watchdog and any sleepFor, and makes the blog cancel its work, so
  // both joins can return.
  Stop();
  if (started_) pthread_join(thread_, nullptr);
  if (watchdog_.joinable()) watchdog_.join();
}

bool Tjob::Start() {
  if (started_) return false;
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  pthread_attr_setstacksize(&attr, kStackSize);
  started_ = pthread_create(&thread_, &attr, &Tjob::Entry, this) == 0;
  pthread_attr_destroy(&attr);
  // The watchdog is started only with the job thread, so an unstarted job has nothing joinable.
  if (started_) watchdog_ = std::thread([this] { watch(); });
  return started_;
}

void Tjob::Stop() {
  {
    // stop_ is set while mutex_ is held, so a waiter that has just tested its predicate cannot
    // miss the notify that follows.
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  blog_.setStopped(true);
  cv_.notify_all();
  // Actions run with abortMutex_ held. That is what makes removeAbortAction wait for an action
  // that is running.
  std::lock_guard lock(abortMutex_);
  for (auto& [id, action] : abortActions_) action();
}

int Tjob::addAbortAction(std::function<void()> action) {
  std::lock_guard lock(abortMutex_);
  // Ids start at 1 and only grow, so removing one id never removes another action.
  abortActions_.emplace_back(++nextAbortId_, std::move(action));
  return nextAbortId_;
}

void Tjob::removeAbortAction(int id) {
  std::lock_guard lock(abortMutex_);
  std::erase_if(abortActions_, [id](const auto& a) { return a.first == id; });
}

void Tjob::runOnWindowThread(const std::function<void()>& call) {
  // The address of `call` travels as WParam. It stays valid because send blocks until the window
  // has run it.
  send(kScriptRunOnWindowThread, reinterpret_cast<WParam>(&call), 0);
}

bool Tjob::waitFinished(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // True once done_ is set, false if the timeout passes first.
  return cv_.wait_for(lock, timeout, [this] { return done_; });
}

void Tjob::setAnswer(std::string answer) {
  std::lock_guard lock(mutex_);
  answer_ = std::move(answer);
}

bool Tjob::sleepFor(std::chrono::milliseconds duration) {
  std::unique_lock lock(mutex_);
  // True when the whole duration passed, false as soon as stop is seen. For example,
  // sleepFor(1000ms) with Stop at 200ms returns false after about 200ms.
  return !cv_.wait_for(lock, duration, [this] { return stop_.load(); });
}

void* Tjob::Entry(void* self) {
  static_cast<Tjob*>(self)->run();
  return nullptr;
}

// Any exception from body becomes an error line, and a failure while posting it is swallowed.
// Either way the code below always marks the job done.
void Tjob::run() {
  try {
    body();
  } catch (const std::exception& e) {
    try {
      PostLine(wterror, e.what());
    } catch (...) {
    }
  } catch (...) {
  }
  {
    // done_ is set under mutex_ before the notify, so waitFinished and the watchdog both see it.
    std::lock_guard lock(mutex_);
    done_ = true;
  }
  finished_ = true;
  cv_.notify_all();
  // After this call the creator may destroy the job, so nothing may touch members afterwards.
  if (onFinished_) onFinished_();
}

// Gives a stopped script its grace, then has the engine end it.
void Tjob::watch() {
  std::unique_lock lock(mutex_);
  // Wakes on stop or on finish. A job that finished first needs no watching.
  cv_.wait(lock, [this] { return stop_.load() || done_; });
  if (done_) return;
  if (cv_.wait_for(lock, kStopGrace, [this] { return done_; })) return;
  // engine_ is read under mutex_, the same lock body's Release takes to clear it, so a vanishing
  // engine is never terminated.
  if (engine_) engine_->terminate();
}

void Tjob::body() {
  PostLine(wtnormal, kRunning);
  // The engine is made here, on the job thread, which is the thread that then runs the script.
  std::unique_ptr<TJSEngine> engine = setup_.createEngine(window_.get(), this);
  if (!engine) {
    PostLine(wterror, kNoEngine);
    return;
  }
  {
    std::lock_guard lock(mutex_);
    engine_ = engine.get();
  }
  // The watchdog must not reach the engine once it starts going away.
  struct Release {
    Tjob* job;
    // Declared after `engine`, so it is destroyed first: engine_ is cleared before the engine
    // itself is deleted.
    ~Release() {
      std::lock_guard lock(job->mutex_);
      job->engine_ = nullptr;
    }
  } release{this};

  auto post = [this](int type, const std::string& text) { PostLine(type, text); };
  // The include expander receives stop_ and the posting callback. The stop message is posted only
  // when a stop was requested.
  if (!includes_.expand(scriptText_, fileName_, post, &stop_) || stopRequested()) {
    if (stopRequested()) PostLine(wterror, kStopped);
    return;
  }
  if (!engine->Evaluate(includes_.expandedText())) {
    endFailed(*engine, kEvalFailed);
    return;
  }
  // A script without plug_zentrava ends silently unless the engine recorded a failure.
  TJSObject* plug = engine->global()->getObject("plug_zentrava");
  if (!plug) {
    if (engine->failed()) PostLine(wterror, engine->takeFailure());
    return;
  }
  // The blog object is published as a native object with an empty name and passed to init as its
  // one argument.
  TJSObject* blog = engine->global()->AddNativeObject(&blog_, std::string());
  TJSFunction* init = plug->HasFunction("init") ? plug->GetFunction("init") : nullptr;
  if (!init) {
    if (engine->failed())
      PostLine(wterror, engine->takeFailure());
    else
      PostLine(wterror, kNoInit);
    return;
  }
  bool nullResult;
  {
    JS::RootedValue result(engine->context());
    // If publishing the blog failed, init is not called and the run counts as a null result.
    bool ok = blog && engine->CallFunction(init, plug, {blog}, &result);
    nullResult = !ok || result.isNull();
  }
  // Only one closing line is posted, in this order of precedence: engine failure, stop, null
  // result, success.
  if (engine->failed())
    PostLine(wterror, engine->takeFailure());
  else if (blog_.stopped())
    PostLine(wterror, kStopped);
  else if (nullResult)
    PostLine(wterror, kNullResult);
  else
    PostLine(wtwarn, kDone);
  // The wrappers for init and plug are deleted and the blog native is forgotten only on this full
  // path.
  delete init;
  delete plug;
  engine->forgetNative(&blog_);
}

// Same precedence as the closing lines: an engine failure first, then a requested stop, then the
// given text.
void Tjob::endFailed(TJSEngine& engine, const char* text) {
  if (engine.failed())
    PostLine(wterror, engine.takeFailure());
  else if (stopRequested())
    PostLine(wterror, kStopped);
  else
    PostLine(wterror, text);
}

LResult Tjob::send(unsigned message, WParam wParam, LParam lParam) {
  // With no window every message answers 0.
  return window_ ? window_->send(message, wParam, lParam, 0) : 0;
}

void Tjob::PostLine(int type, const std::string& text) {
  // Only the low byte of the type is sent. The text pointer is valid because send blocks until the
  // window is done with it.
  send(kScriptLine, static_cast<WParam>(type & 0xFF), reinterpret_cast<LParam>(text.c_str()));
}

void Tjob::clearOutput() { send(kScriptClear, 0, 0); }

void Tjob::alert(const std::string& text, int kind) {
  send(kScriptAlert, static_cast<WParam>(kind), reinterpret_cast<LParam>(text.c_str()));
}

std::string Tjob::prompt(const std::string& text, const std::string& defaultText) {
  // The answer is cleared first, so a window that never calls setAnswer yields "".
  setAnswer(std::string());
  send(kScriptPrompt, reinterpret_cast<WParam>(text.c_str()), reinterpret_cast<LParam>(defaultText.c_str()));
  std::lock_guard lock(mutex_);
  return answer_;
}

void Tjob::setStatus(const std::string& text) { send(kScriptSetStatus, reinterpret_cast<WParam>(text.c_str()), 0); }

std::string Tjob::status() {
  setAnswer(std::string());
  send(kScriptGetStatus, 0, 0);
  std::lock_guard lock(mutex_);
  return answer_;
}

int Tjob::confirm(const std::string& text) {
  // The window's answer to the confirm message, returned unchanged.
  return static_cast<int>(send(kScriptConfirm, reinterpret_cast<WParam>(text.c_str()), 0));
}

LResult Tjob::request(ScriptMessage message, TDialogRequest& request, LParam lParam) {
  return send(message, reinterpret_cast<WParam>(&request), lParam);
}

}  // namespace mirvanel
