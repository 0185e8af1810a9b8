// One script engine: a SpiderMonkey context with its global object, made and
// used on one thread only. The job makes its engine on its own thread; the
// script list makes one on the main thread for each file it reads, beside a
// running job, so everything an engine keeps is per context, never global.
#pragma once

#include <jsapi.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace mirvanel {

class MessageTarget;
class Tjob;
class TJSBase;
class TJSFunction;
class TJSObject;
class TPublishedObject;

class TJSEngine {
public:
  // The setting jsmaxmemory's default. The engine never runs with a heap
  // smaller than SpiderMonkey's own default, whatever is asked.
  static constexpr std::size_t kDefaultMemoryLimit = 100000;

  explicit TJSEngine(std::size_t memoryLimit = kDefaultMemoryLimit);
  ~TJSEngine();
  TJSEngine(const TJSEngine&) = delete;
  TJSEngine& operator=(const TJSEngine&) = delete;

  // False when no context could be made: the library is not initialised, or
  // this thread already has an engine (one context per thread).
  bool ok() const { return cx_ != nullptr; }
  JSContext* context() const { return cx_; }
  TJSObject* global() const { return global_; }
  JSObject* globalObject() const;

  // The engine a native runs under.
  static TJSEngine* FromContext(JSContext* cx);
  static int LiveEngines();

  // Where output lines and error reports go (the script manager window), and
  // the job the engine runs for (none while the script list is read).
  void setWindow(MessageTarget* window) { window_ = window; }
  MessageTarget* window() const { return window_; }
  void setJob(Tjob* job) { job_ = job; }
  Tjob* job() const { return job_; }

  // Evaluates UTF-8 text on the global object; lines count from 1.
  bool Evaluate(const std::string& text, const char* fileName = nullptr);
  // Calls a function with the wrappers' values (an empty slot passes null);
  // this = self, or the global object when self is empty.
  bool CallFunction(TJSFunction* function, TJSObject* self, const std::vector<TJSBase*>& args,
                    JS::MutableHandleValue result);
  bool CallFunctionByName(const std::string& name, TJSObject* self, const std::vector<TJSBase*>& args,
                          JS::MutableHandleValue result);

  // After a failed call: turns the pending exception into an error report,
  // sends it to the window (message 2031) and clears it. Nothing pending
  // (the script was ended, not thrown out of) sends nothing.
  void reportPendingException();

  // A fault that must end the script (a bridged object that lost its native
  // side, a native that threw): the text is kept for the run to show in red
  // and the running script ends at its next interrupt check.
  void fail(const std::string& text);
  bool failed() const { return failed_; }
  std::string takeFailure();

  // Any thread, while the engine exists: ends the running script at its next
  // interrupt check. Ending cannot be caught by the script.
  void terminate();
  bool terminated() const { return terminate_.load(); }

  // Runs a native's body so that no C++ exception crosses the engine's frames:
  // an exception becomes a fault (fail) and the native reports failure.
  template <class F>
  static bool Guard(JSContext* cx, F&& body) noexcept {
    try {
      return body();
    } catch (const std::exception& e) {
      if (auto* engine = FromContext(cx)) engine->fail(e.what());
    } catch (...) {
      if (auto* engine = FromContext(cx)) engine->fail("unknown native failure");
    }
    return false;
  }

  // Wrapper registry: wrappers made through the engine are freed with it; a
  // wrapper freed earlier takes itself out.
  void registerWrapper(TJSBase* wrapper);
  void unregisterWrapper(TJSBase* wrapper);
  bool tearingDown() const { return tearingDown_; }

  // What a bridged script object points at. The records live as long as the
  // engine; a side that goes away is cleared, never left dangling.
  struct BridgeRecord {
    TJSObject* wrapper = nullptr;
    TPublishedObject* native = nullptr;
  };
  BridgeRecord* newBridgeRecord(TJSObject* wrapper, TPublishedObject* native);
  void forgetNative(const TPublishedObject* native);
  void forgetWrapper(const TJSObject* wrapper);

  // Native object -> its script object (the latest exposure).
  JSObject* scriptObjectOf(const TPublishedObject* native) const;
  void setScriptObject(const TPublishedObject* native, JSObject* object);

private:
  static bool OnInterrupt(JSContext* cx);

  JSContext* cx_ = nullptr;
  JS::Realm* oldRealm_ = nullptr;
  std::unique_ptr<JS::PersistentRootedObject> globalObject_;
  TJSObject* global_ = nullptr;
  MessageTarget* window_ = nullptr;
  Tjob* job_ = nullptr;
  std::vector<TJSBase*> wrappers_;
  std::vector<std::unique_ptr<BridgeRecord>> records_;
  std::unordered_map<const TPublishedObject*, std::unique_ptr<JS::PersistentRootedObject>> natives_;
  std::atomic<bool> terminate_{false};
  bool failed_ = false;
  bool tearingDown_ = false;
  std::string failure_;
};

}  // namespace mirvanel
