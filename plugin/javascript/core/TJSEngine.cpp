/*
 * Owns one script context per thread, its global object and everything rooted in it: the wrappers,
 * the bridge records and the roots of the proxies shown for natives. Construction can stop at any
 * step, leaving cx_ null, and every entry point then does nothing. Scripts are evaluated or called
 * here, and pending exceptions become a TJSErrorReport sent to the window. Native failures and
 * termination are flags that the interrupt callback turns into an uncatchable stop. Teardown frees
 * wrappers, records and roots before the context goes.
 */
#include "plugin/javascript/core/TJSEngine.h"

#include <js/CompilationAndEvaluation.h>
#include <js/Context.h>
#include <js/ErrorReport.h>
#include <js/Exception.h>
#include <js/Initialization.h>
#include <js/Interrupt.h>
#include <js/Realm.h>
#include <js/SourceText.h>
#include <js/Stack.h>
#include <pthread.h>

#include <algorithm>

#include "platform/MessageTarget.h"
#include "plugin/javascript/core/JSConvert.h"
#include "plugin/javascript/core/ScriptMessages.h"
#include "plugin/javascript/core/TJSBase.h"
#include "plugin/javascript/core/TJSFunction.h"
#include "plugin/javascript/core/TJSLibrary.h"
#include "plugin/javascript/core/TJSObject.h"

namespace mirvanel {

namespace {

// Counts engines with a live context, for LiveEngines.
std::atomic<int> liveEngines{0};
// One engine per thread: a second one on the same thread stays without a context.
thread_local TJSEngine* threadEngine = nullptr;

const JSClass kGlobalClass = {"global", JSCLASS_GLOBAL_FLAGS, &JS::DefaultGlobalClassOps,
                             JS_NULL_CLASS_SPEC, JS_NULL_CLASS_EXT, JS_NULL_OBJECT_OPS};

// Deep recursion must end in "too much recursion", not in a crash: the engine
// may use three quarters of this thread's stack and leaves the rest for the
// natives and the library's own frames below its checks.
std::size_t NativeStackQuota() {
  // 1 MiB when the thread's stack size cannot be read.
  std::size_t size = 1024 * 1024;
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    void* addr = nullptr;
    std::size_t s = 0;
    if (pthread_attr_getstack(&attr, &addr, &s) == 0 && s > 0) size = s;
    pthread_attr_destroy(&attr);
  }
  size = std::min<std::size_t>(size, 64u * 1024 * 1024);
  // An 8 MiB stack gives a 6 MiB quota; a stack over 64 MiB counts as 64 MiB and gives 48 MiB.
  return size / 4 * 3;
}

}  // namespace

TJSEngine::TJSEngine(std::size_t memoryLimit) {
  if (!TJSLibrary::IsReady() || threadEngine != nullptr) return;
  // The old engine's limit was a garbage-collection threshold in bytes; a
  // modern heap cannot even start inside the values it allowed.
  std::size_t heap = std::max<std::size_t>(memoryLimit, JS::DefaultHeapMaxBytes);
  // Capped at 32 bits, the width JS_NewContext takes.
  JSContext* cx = JS_NewContext(static_cast<uint32_t>(std::min<std::size_t>(heap, 0xFFFFFFFFu)));
  if (!cx) return;
  JS_SetNativeStackQuota(cx, NativeStackQuota());
  if (!JS::InitSelfHostedCode(cx)) {
    JS_DestroyContext(cx);
    return;
  }
  // Set before the interrupt callback and any script, so FromContext always finds the engine.
  JS_SetContextPrivate(cx, this);
  JS_AddInterruptCallback(cx, &TJSEngine::OnInterrupt);

  JS::RealmOptions options;
  JS::RootedObject global(cx, JS_NewGlobalObject(cx, &kGlobalClass, nullptr, JS::FireOnNewGlobalHook, options));
  if (!global) {
    JS_DestroyContext(cx);
    return;
  }
  // The realm stays entered for the engine's life and is left in the destructor.
  oldRealm_ = JS::EnterRealm(cx, global);
  if (!JS::InitRealmStandardClasses(cx)) {
    JS::LeaveRealm(cx, oldRealm_);
    global = nullptr;
    JS_DestroyContext(cx);
    return;
  }
  // cx_, the thread slot and the counter are set only once the context is fully built.
  cx_ = cx;
  threadEngine = this;
  ++liveEngines;
  globalObject_ = std::make_unique<JS::PersistentRootedObject>(cx, global);
  global_ = new TJSObject(*this, global, std::string(), nullptr);
}

TJSEngine::~TJSEngine() {
  if (!cx_) return;
  // Set first so wrapper destructors skip unregistering and deleting their properties.
  tearingDown_ = true;
  // Wrappers hold rooted values: all of them go before the context does.
  std::vector<TJSBase*> wrappers;
  // Swapping out the list lets wrappers be deleted without it changing under the loop.
  wrappers.swap(wrappers_);
  for (TJSBase* w : wrappers) delete w;
  natives_.clear();
  records_.clear();
  globalObject_.reset();
  JS::LeaveRealm(cx_, oldRealm_);
  JS_DestroyContext(cx_);
  cx_ = nullptr;
  threadEngine = nullptr;
  --liveEngines;
}

JSObject* TJSEngine::globalObject() const { return globalObject_ ? globalObject_->get() : nullptr; }

TJSEngine* TJSEngine::FromContext(JSContext* cx) {
  return cx ? static_cast<TJSEngine*>(JS_GetContextPrivate(cx)) : nullptr;
}

int TJSEngine::LiveEngines() { return liveEngines.load(); }

bool TJSEngine::Evaluate(const std::string& text, const char* fileName) {
  if (!cx_) return false;
  JS::CompileOptions options(cx_);
  options.setFileAndLine(fileName ? fileName : "", 1);
  JS::SourceText<mozilla::Utf8Unit> source;
  if (!source.init(cx_, text.data(), text.size(), JS::SourceOwnership::Borrowed)) {
    reportPendingException();
    return false;
  }
  JS::RootedValue result(cx_);
  // A native failure may stop the script without an exception, or be recorded while the script
  // still completes; either way the run counts as failed.
  if (JS::Evaluate(cx_, options, source, &result)) return !failed_;
  reportPendingException();
  return false;
}

bool TJSEngine::CallFunction(TJSFunction* function, TJSObject* self, const std::vector<TJSBase*>& args,
                             JS::MutableHandleValue result) {
  result.setNull();
  if (!cx_ || !function) return false;
  JS::RootedValue fn(cx_, function->value());
  // Without self, the function is called on the global object.
  JS::RootedObject thisObj(cx_, self ? self->object() : globalObject());
  JS::RootedValueVector argv(cx_);
  for (TJSBase* a : args)
    if (!argv.append(a ? a->value() : JS::NullValue())) return false;
  if (JS_CallFunctionValue(cx_, thisObj, fn, JS::HandleValueArray(argv), result)) return !failed_;
  result.setNull();
  reportPendingException();
  return false;
}

bool TJSEngine::CallFunctionByName(const std::string& name, TJSObject* self, const std::vector<TJSBase*>& args,
                                   JS::MutableHandleValue result) {
  result.setNull();
  if (!cx_) return false;
  JS::RootedObject thisObj(cx_, self ? self->object() : globalObject());
  JS::RootedId id(cx_);
  JS::RootedValue fn(cx_);
  // A missing name yields undefined, and the call below then fails with a reported TypeError.
  if (!JSConvert::NameToId(cx_, name, &id) || !JS_GetPropertyById(cx_, thisObj, id, &fn)) {
    reportPendingException();
    return false;
  }
  JS::RootedValueVector argv(cx_);
  for (TJSBase* a : args)
    if (!argv.append(a ? a->value() : JS::NullValue())) return false;
  if (JS_CallFunctionValue(cx_, thisObj, fn, JS::HandleValueArray(argv), result)) return !failed_;
  result.setNull();
  reportPendingException();
  return false;
}

void TJSEngine::reportPendingException() {
  if (!cx_ || !JS_IsExceptionPending(cx_)) return;
  TJSErrorReport report;
  {
    JS::ExceptionStack stack(cx_);
    if (!JS::StealPendingExceptionStack(cx_, &stack)) {
      JS_ClearPendingException(cx_);
      return;
    }
    JS::ErrorReportBuilder builder(cx_);
    if (builder.init(cx_, stack, JS::ErrorReportBuilder::WithSideEffects)) {
      if (JSErrorReport* r = builder.report()) {
        report.line = r->lineno > 0 ? static_cast<int>(r->lineno) - 1 : 0;
        report.column = static_cast<int>(r->column);
      }
      if (builder.toStringResult()) report.message = builder.toStringResult().c_str();
    }
    JS_ClearPendingException(cx_);
  }
  // Fallback when the thrown value gave no text.
  if (report.message.empty()) report.message = "uncaught exception";
  // Without a window the report is dropped.
  if (window_) window_->send(kScriptError, reinterpret_cast<WParam>(&report), 0, 0);
}

void TJSEngine::fail(const std::string& text) {
  // Only the first failure's text is kept until takeFailure.
  if (!failed_) failure_ = text;
  failed_ = true;
  if (cx_) JS_RequestInterruptCallback(cx_);
}

std::string TJSEngine::takeFailure() {
  std::string text;
  text.swap(failure_);
  // Clearing the flag lets the interrupt callback allow scripts again.
  failed_ = false;
  return text;
}

void TJSEngine::terminate() {
  terminate_ = true;
  if (cx_) JS_RequestInterruptCallback(cx_);
}

bool TJSEngine::OnInterrupt(JSContext* cx) {
  TJSEngine* engine = FromContext(cx);
  // Returning false stops the running script without an exception that the script could catch.
  return !(engine && (engine->terminate_.load() || engine->failed_));
}

void TJSEngine::registerWrapper(TJSBase* wrapper) {
  if (tearingDown_ || !wrapper) return;
  // Duplicates, and any registration during teardown, are ignored.
  if (std::find(wrappers_.begin(), wrappers_.end(), wrapper) == wrappers_.end()) wrappers_.push_back(wrapper);
}

void TJSEngine::unregisterWrapper(TJSBase* wrapper) {
  if (tearingDown_) return;
  wrappers_.erase(std::remove(wrappers_.begin(), wrappers_.end(), wrapper), wrappers_.end());
}

TJSEngine::BridgeRecord* TJSEngine::newBridgeRecord(TJSObject* wrapper, TPublishedObject* native) {
  // Records are held by pointer so proxies keep valid addresses as the list grows; they live until
  // the engine goes.
  records_.push_back(std::make_unique<BridgeRecord>(BridgeRecord{wrapper, native}));
  return records_.back().get();
}

void TJSEngine::forgetNative(const TPublishedObject* native) {
  // Clearing rather than erasing keeps proxies pointing at a record that Checked will refuse.
  for (auto& r : records_)
    if (r->native == native) r->native = nullptr;
  natives_.erase(native);
}

void TJSEngine::forgetWrapper(const TJSObject* wrapper) {
  for (auto& r : records_)
    if (r->wrapper == wrapper) r->wrapper = nullptr;
}

JSObject* TJSEngine::scriptObjectOf(const TPublishedObject* native) const {
  auto it = natives_.find(native);
  return it == natives_.end() ? nullptr : it->second->get();
}

void TJSEngine::setScriptObject(const TPublishedObject* native, JSObject* object) {
  // A second call for the same native replaces the earlier root.
  natives_[native] = std::make_unique<JS::PersistentRootedObject>(cx_, object);
}

}  // namespace mirvanel
