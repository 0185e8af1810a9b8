/*
 * Carries messages from worker threads to a receiving thread and hands each sender back the
 * handler's result. A sender queues a Pending item in the shared State and blocks on its condition
 * variable. The receiver's thread runs dispatch(), which pops items one at a time, calls the
 * handler without holding the lock and marks each item done. close() marks every queued item done
 * with its default result. ThreadMessageTarget supplies a thread of its own that sleeps until
 * wake() or stop().
 */
#include "MessageTarget.h"

namespace mirvanel {

// done is set under the State mutex and is what the sender waits for; result starts as the
// sender's default.
struct MessageQueueTarget::Pending {
  unsigned message;
  WParam wParam;
  LParam lParam;
  LResult result;
  bool done = false;
};

struct MessageQueueTarget::State {
  Handler handler;
  mutable std::mutex mutex;
  std::condition_variable cv;
  std::deque<std::shared_ptr<Pending>> queue;
  bool closed = false;
  std::thread::id receiver;
  bool receiverSet = false;
};

MessageQueueTarget::MessageQueueTarget(Handler handler) : state_(std::make_shared<State>()) {
  state_->handler = std::move(handler);
}

MessageQueueTarget::~MessageQueueTarget() { close(); }

void MessageQueueTarget::setReceiverThread(std::thread::id id) {
  std::lock_guard lock(state_->mutex);
  state_->receiver = id;
  state_->receiverSet = true;
}

LResult MessageQueueTarget::send(unsigned message, WParam wParam, LParam lParam, LResult defaultResult) {
  // Only the shared state is touched after queueing: the target object itself
  // may be destroyed by the receiver while we wait.
  std::shared_ptr<State> state = state_;
  std::unique_lock lock(state->mutex);
  if (state->closed) return defaultResult;
  // A send from the receiver's own thread runs the handler directly, because a queued item would
  // wait for a dispatch that only this blocked thread could run. The handler is copied so it runs
  // unlocked and may itself send.
  if (state->receiverSet && state->receiver == std::this_thread::get_id()) {
    Handler handler = state->handler;
    lock.unlock();
    return handler ? handler(message, wParam, lParam) : defaultResult;
  }
  auto item = std::make_shared<Pending>(Pending{message, wParam, lParam, defaultResult});
  state->queue.push_back(item);
  lock.unlock();
  wake();
  lock.lock();
  // Waits only for done, not for closed: close() sets done on everything still queued, and an item
  // dispatch already took is finished when its handler returns.
  state->cv.wait(lock, [&] { return item->done; });
  return item->result;
}

void MessageQueueTarget::close() {
  std::lock_guard lock(state_->mutex);
  if (state_->closed) return;
  state_->closed = true;
  for (auto& item : state_->queue) item->done = true;  // result stays the default
  state_->queue.clear();
  state_->cv.notify_all();
}

bool MessageQueueTarget::isClosed() const {
  std::lock_guard lock(state_->mutex);
  return state_->closed;
}

namespace {
// A counter rather than a flag, so a handler that runs a nested dispatch stays inside until the
// outermost handler returns.
thread_local int t_handlerDepth = 0;
}  // namespace

bool MessageQueueTarget::HandlingOnThisThread() { return t_handlerDepth > 0; }

void MessageQueueTarget::dispatch() {
  std::shared_ptr<State> state = state_;
  for (;;) {
    std::unique_lock lock(state->mutex);
    if (state->queue.empty()) return;
    std::shared_ptr<Pending> item = state->queue.front();
    state->queue.pop_front();
    Handler handler = state->handler;
    lock.unlock();
    // With no handler, the item is answered with its default.
    LResult result = item->result;
    if (handler) {
      ++t_handlerDepth;
      result = handler(item->message, item->wParam, item->lParam);
      --t_handlerDepth;
    }
    lock.lock();
    item->result = result;
    item->done = true;
    state->cv.notify_all();
  }
}

ThreadMessageTarget::ThreadMessageTarget(Handler handler) : MessageQueueTarget(std::move(handler)) {
  thread_ = std::thread([this] { run(); });
  setReceiverThread(thread_.get_id());
}

ThreadMessageTarget::~ThreadMessageTarget() { stop(); }

void ThreadMessageTarget::stop() {
  close();
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  cv_.notify_all();
  // The join is skipped when stop runs on the receiver thread itself, since a thread cannot join
  // itself.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void ThreadMessageTarget::wake() {
  {
    std::lock_guard lock(mutex_);
    woken_ = true;
  }
  cv_.notify_all();
}

void ThreadMessageTarget::run() {
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      // woken_ folds several wakes into one pass; dispatch drains the whole queue, so no queued
      // item is missed.
      cv_.wait(lock, [this] { return woken_ || stopping_; });
      // Stopping wins over pending work; stop() has already released queued senders through
      // close().
      if (stopping_) return;
      woken_ = false;
    }
    dispatch();
  }
}

}  // namespace mirvanel
