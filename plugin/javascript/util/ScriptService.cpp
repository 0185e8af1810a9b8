/*
 * Connects script runs and script listing to the engine. Both build a ScriptSetup whose addGlobals
 * hook installs the net globals, only when an http client is given, and the util globals.
 * ScriptRun points its Tjob's blog object at the host and temp folder and forwards every call to
 * the job. ReadScriptInfo evaluates a file once under a Deadline watchdog, and the list helpers
 * treat lParam as a TJSlistview pointer.
 */
#include "plugin/javascript/util/ScriptService.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/FileIO.h"
#include "platform/TextCodec.h"
#include "plugin/javascript/core/ScriptNetObjects.h"
#include "plugin/javascript/core/ScriptSetup.h"
#include "plugin/javascript/core/TJSEngine.h"
#include "plugin/javascript/core/TJSlistview.h"
#include "plugin/javascript/core/Tjob.h"
#include "plugin/javascript/util/ScriptUtilGlobals.h"

namespace mirvanel {

namespace {

bool AddVocabulary(TJSEngine& engine, Tmyhttp* http) {
  // Failure to add the net globals fails setup; the util globals get the window and myutil tables
  // whether or not http is given.
  if (http && !ScriptNetObjects::AddGlobals(engine, *http)) return false;
  return ScriptUtilGlobals::Add(engine, {ScriptNetObjects::WindowFunctions(), ScriptNetObjects::MyutilFunctions()});
}

// Ends the engine's script when the limit passes or cancel turns true.
class Deadline {
public:
  // Polls every 20 ms because cancel is a plain atomic that wakes nothing; a zero limit terminates
  // at the first check.
  Deadline(TJSEngine& engine, std::chrono::milliseconds limit, const std::atomic<bool>* cancel)
      : thread_([this, &engine, limit, cancel] {
          auto end = std::chrono::steady_clock::now() + limit;
          std::unique_lock lock(mutex_);
          while (!done_) {
            if (std::chrono::steady_clock::now() >= end || (cancel && cancel->load())) {
              engine.terminate();
              return;
            }
            cv_.wait_for(lock, std::chrono::milliseconds(20));
          }
        }) {}
  // Sets done_ under the mutex and wakes the thread so join returns promptly; the Deadline must be
  // destroyed before the engine it watches.
  ~Deadline() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    cv_.notify_all();
    thread_.join();
  }

private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool done_ = false;
  // Declared last, so the mutex, condition and flag are built before the thread starts.
  std::thread thread_;
};

}  // namespace

ScriptRun::ScriptRun(std::shared_ptr<MessageTarget> window, std::string text, std::string fileName,
                     const ScriptRunOptions& options) {
  ScriptSetup setup;
  // Zero keeps ScriptSetup's default limit.
  if (options.memoryLimit) setup.memoryLimit = options.memoryLimit;
  Tmyhttp* http = options.http;
  setup.addGlobals = [http](TJSEngine& engine) { return AddVocabulary(engine, http); };
  job_ = std::make_unique<Tjob>(std::move(window), std::move(text), std::move(fileName), std::move(setup));
  job_->blog().SetHost(options.host);
  job_->blog().SetTempFolder(options.tempFolder);
}

ScriptRun::~ScriptRun() = default;

void ScriptRun::setOnFinished(std::function<void()> onFinished) { job_->setOnFinished(std::move(onFinished)); }
bool ScriptRun::Start() { return job_->Start(); }
void ScriptRun::Stop() { job_->Stop(); }
bool ScriptRun::finished() const { return job_->finished(); }
bool ScriptRun::waitFinished(std::chrono::milliseconds timeout) { return job_->waitFinished(timeout); }
const IncludeMap& ScriptRun::includes() const { return job_->includes(); }
void ScriptRun::setAnswer(std::string answer) { job_->setAnswer(std::move(answer)); }

ScriptInfo ReadScriptInfo(const std::string& path, MessageTarget* window, std::size_t memoryLimit,
                          std::chrono::milliseconds limit, const std::atomic<bool>* cancel) {
  ScriptInfo info;
  std::string bytes;
  // An unreadable file gives ok false with empty texts.
  if (!ReadWholeFile(path, bytes)) return info;
  ScriptSetup setup;
  if (memoryLimit) setup.memoryLimit = memoryLimit;
  // No http client: myhttp is not there for a script being listed.
  setup.addGlobals = [](TJSEngine& engine) { return AddVocabulary(engine, nullptr); };
  std::unique_ptr<TJSEngine> engine = setup.createEngine(window, nullptr);
  if (!engine) return info;
  // Reading name and description may run script code too (getters).
  Deadline deadline(*engine, limit, cancel);
  // A thrown error, or an engine marked failed, leaves ok false.
  if (!engine->Evaluate(FromExchangeText(bytes), path.c_str()) || engine->failed()) return info;
  std::unique_ptr<TJSObject> plug(engine->global()->getObject("plug_zentrava"));
  if (!plug) return info;
  // A getter may be cut off by the deadline, so terminated is checked too; any failure clears a
  // name already read.
  if (!plug->getText("name", info.name) || !plug->getText("description", info.description) ||
      engine->terminated() || engine->failed()) {
    info.name.clear();
    info.description.clear();
    return info;
  }
  info.ok = true;
  return info;
}

std::vector<ScriptListColumn> ScriptListColumns(LParam listView) {
  std::vector<ScriptListColumn> out;
  // A zero lParam gives an empty result.
  if (auto* list = reinterpret_cast<const TJSlistview*>(listView))
    for (const auto& c : list->columns) out.push_back({c.caption, c.width});
  return out;
}

std::vector<ScriptListRow> ScriptListRows(LParam listView) {
  std::vector<ScriptListRow> out;
  if (auto* list = reinterpret_cast<const TJSlistview*>(listView))
    for (const auto& r : list->rows) out.push_back({r.caption, r.sub1, r.sub2, r.checked});
  return out;
}

void SetScriptListChecks(LParam listView, const std::vector<bool>& checked) {
  auto* list = reinterpret_cast<TJSlistview*>(listView);
  if (!list) return;
  // Only the overlap is copied; surplus checks or rows are left as they are.
  for (std::size_t i = 0; i < list->rows.size() && i < checked.size(); ++i) list->rows[i].checked = checked[i];
}

}  // namespace mirvanel
