/*
 * Keeps a run's stop actions in a mutex-guarded list. Natives register their actions through
 * TAbortScope, and Run marks the list aborted and fires each action.
 */
#include "plugin/javascript/core/TAbortList.h"

#include "plugin/javascript/core/TJSEngine.h"
#include "plugin/javascript/core/Tjob.h"

namespace mirvanel {

TAbortList::Handle TAbortList::Add(Action action) {
  std::lock_guard lock(mutex_);
  // When the run is already stopped, the action fires at once, yet it is still stored so that its
  // handle can be removed as usual.
  if (aborted_) action();
  actions_.push_back(std::move(action));
  return std::prev(actions_.end());
}

void TAbortList::Remove(Handle handle) {
  std::lock_guard lock(mutex_);
  actions_.erase(handle);
}

// Actions run under the lock: Remove waits for them, so none outlives its owner.
void TAbortList::Run() {
  std::lock_guard lock(mutex_);
  aborted_ = true;
  for (Action& a : actions_) a();
}

bool TAbortList::Aborted() const {
  std::lock_guard lock(mutex_);
  return aborted_;
}

// Gives none when the context has no engine or the engine has no job.
TAbortList* TAbortList::OfRun(JSContext* cx) {
  TJSEngine* engine = TJSEngine::FromContext(cx);
  Tjob* job = engine ? engine->job() : nullptr;
  return job ? &job->blog().aborts() : nullptr;
}

TAbortScope::TAbortScope(TAbortList* list, TAbortList::Action action) : list_(list) {
  if (list_) handle_ = list_->Add(std::move(action));
}

TAbortScope::~TAbortScope() {
  if (list_) list_->Remove(handle_);
}

}  // namespace mirvanel
