#include "plugin/javascript/core/Tjob.h"

#include "plugin/javascript/core/TJSEngine.h"
#include "plugin/javascript/core/TJSFunction.h"
#include "plugin/javascript/core/TJSObject.h"

namespace mirvanel {

namespace {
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
  stop();
  if (started_) pthread_join(thread_, nullptr);
  if (watchdog_.joinable()) watchdog_.join();
}

bool Tjob::start() {
  if (started_) return false;
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  pthread_attr_setstacksize(&attr, kStackSize);
  started_ = pthread_create(&thread_, &attr, &Tjob::Entry, this) == 0;
  pthread_attr_destroy(&attr);
  if (started_) watchdog_ = std::thread([this] { watch(); });
  return started_;
}

void Tjob::stop() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  blog_.setStopped(true);
  cv_.notify_all();
}

void Tjob::runOnWindowThread(const std::function<void()>& call) {
  send(kScriptRunOnWindowThread, reinterpret_cast<WParam>(&call), 0);
}

bool Tjob::waitFinished(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return cv_.wait_for(lock, timeout, [this] { return done_; });
}

void Tjob::setAnswer(std::string answer) {
  std::lock_guard lock(mutex_);
  answer_ = std::move(answer);
}

bool Tjob::sleepFor(std::chrono::milliseconds duration) {
  std::unique_lock lock(mutex_);
  return !cv_.wait_for(lock, duration, [this] { return stop_.load(); });
}

void* Tjob::Entry(void* self) {
  static_cast<Tjob*>(self)->run();
  return nullptr;
}

void Tjob::run() {
  try {
    body();
  } catch (const std::exception& e) {
    try {
      postLine(wterror, e.what());
    } catch (...) {
    }
  } catch (...) {
  }
  {
    std::lock_guard lock(mutex_);
    done_ = true;
  }
  finished_ = true;
  cv_.notify_all();
  if (onFinished_) onFinished_();
}

// Gives a stopped script its grace, then has the engine end it.
void Tjob::watch() {
  std::unique_lock lock(mutex_);
  cv_.wait(lock, [this] { return stop_.load() || done_; });
  if (done_) return;
  if (cv_.wait_for(lock, kStopGrace, [this] { return done_; })) return;
  if (engine_) engine_->terminate();
}

void Tjob::body() {
  postLine(wtnormal, kRunning);
  std::unique_ptr<TJSEngine> engine = setup_.createEngine(window_.get(), this);
  if (!engine) {
    postLine(wterror, kNoEngine);
    return;
  }
  {
    std::lock_guard lock(mutex_);
    engine_ = engine.get();
  }
  // The watchdog must not reach the engine once it starts going away.
  struct Release {
    Tjob* job;
    ~Release() {
      std::lock_guard lock(job->mutex_);
      job->engine_ = nullptr;
    }
  } release{this};

  auto post = [this](int type, const std::string& text) { postLine(type, text); };
  if (!includes_.expand(scriptText_, fileName_, post, &stop_) || stopRequested()) {
    if (stopRequested()) postLine(wterror, kStopped);
    return;
  }
  if (!engine->evaluate(includes_.expandedText())) {
    endFailed(*engine, kEvalFailed);
    return;
  }
  TJSObject* plug = engine->global()->getObject("plug_zentrava");
  if (!plug) {
    if (engine->failed()) postLine(wterror, engine->takeFailure());
    return;
  }
  TJSObject* blog = engine->global()->addNativeObject(&blog_, std::string());
  TJSFunction* init = plug->hasFunction("init") ? plug->getFunction("init") : nullptr;
  if (!init) {
    if (engine->failed())
      postLine(wterror, engine->takeFailure());
    else
      postLine(wterror, kNoInit);
    return;
  }
  bool nullResult;
  {
    JS::RootedValue result(engine->context());
    bool ok = blog && engine->callFunction(init, plug, {blog}, &result);
    nullResult = !ok || result.isNull();
  }
  if (engine->failed())
    postLine(wterror, engine->takeFailure());
  else if (blog_.stopped())
    postLine(wterror, kStopped);
  else if (nullResult)
    postLine(wterror, kNullResult);
  else
    postLine(wtwarn, kDone);
  delete init;
  delete plug;
  engine->forgetNative(&blog_);
}

void Tjob::endFailed(TJSEngine& engine, const char* text) {
  if (engine.failed())
    postLine(wterror, engine.takeFailure());
  else if (stopRequested())
    postLine(wterror, kStopped);
  else
    postLine(wterror, text);
}

LResult Tjob::send(unsigned message, WParam wParam, LParam lParam) {
  return window_ ? window_->send(message, wParam, lParam, 0) : 0;
}

void Tjob::postLine(int type, const std::string& text) {
  send(kScriptLine, static_cast<WParam>(type & 0xFF), reinterpret_cast<LParam>(text.c_str()));
}

void Tjob::clearOutput() { send(kScriptClear, 0, 0); }

void Tjob::alert(const std::string& text, int kind) {
  send(kScriptAlert, static_cast<WParam>(kind), reinterpret_cast<LParam>(text.c_str()));
}

std::string Tjob::prompt(const std::string& text, const std::string& defaultText) {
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
  return static_cast<int>(send(kScriptConfirm, reinterpret_cast<WParam>(text.c_str()), 0));
}

LResult Tjob::request(ScriptMessage message, TDialogRequest& request, LParam lParam) {
  return send(message, reinterpret_cast<WParam>(&request), lParam);
}

}  // namespace mirvanel
