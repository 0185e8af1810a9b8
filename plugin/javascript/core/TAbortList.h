// Actions that release whatever a native waits on (a socket, a transfer),
// run once when the user stops the run. An action added after the stop runs
// at once, so a stop that lands between two requests is not lost.
#pragma once

#include <functional>
#include <list>
#include <mutex>

struct JSContext;

namespace mirvanel {

class TAbortList {
public:
  using Action = std::function<void()>;
  using Handle = std::list<Action>::iterator;

  Handle Add(Action action);
  // The action cannot be running once this returns.
  void Remove(Handle handle);
  void Run();
  bool Aborted() const;

  // The list of the run a native serves; none outside a run (a script read
  // for the list), where natives that wait do nothing.
  static TAbortList* OfRun(JSContext* cx);

private:
  mutable std::mutex mutex_;
  std::list<Action> actions_;
  bool aborted_ = false;
};

// Keeps an action in a list for the lifetime of a scope; no list, no action.
class TAbortScope {
public:
  TAbortScope(TAbortList* list, TAbortList::Action action);
  ~TAbortScope();
  TAbortScope(const TAbortScope&) = delete;
  TAbortScope& operator=(const TAbortScope&) = delete;

private:
  TAbortList* list_;
  TAbortList::Handle handle_;
};

}  // namespace mirvanel
