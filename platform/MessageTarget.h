// Worker threads talk to windows by message number, as the program's message
// tables say. send() blocks the worker until the receiver has handled the
// message and returns its result; a closed target answers with the sender's
// default so no worker is ever left waiting on a window that is gone.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace mirvanel {

using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;

class MessageTarget {
public:
  virtual ~MessageTarget() = default;
  virtual LResult send(unsigned message, WParam wParam, LParam lParam, LResult defaultResult) = 0;
};

// The queue shared by every real target: senders wait on it, the receiver's
// thread drains it with dispatch(). Subclasses only say how to wake that thread.
class MessageQueueTarget : public MessageTarget {
public:
  using Handler = std::function<LResult(unsigned message, WParam wParam, LParam lParam)>;

  explicit MessageQueueTarget(Handler handler);
  ~MessageQueueTarget() override;

  LResult send(unsigned message, WParam wParam, LParam lParam, LResult defaultResult) override;

  // Releases every sender not yet being handled with its default result; a
  // sender whose handler runs is released when that handler returns.
  void close();
  bool isClosed() const;

  // Runs on the receiver's thread: handles everything queued so far.
  void dispatch();

  // True while the calling thread is inside a handler of any target (a box
  // a handler opened runs a nested loop; joining that handler's sender from
  // it would wait for ever).
  static bool HandlingOnThisThread();

protected:
  // Asks the receiver's thread to call dispatch() soon. Called without locks held.
  virtual void wake() = 0;
  void setReceiverThread(std::thread::id id);

private:
  struct Pending;
  struct State;
  std::shared_ptr<State> state_;
};

// A target whose receiver is a thread of its own: for tests and for engine
// code that has no GUI. The handler runs on that thread.
class ThreadMessageTarget final : public MessageQueueTarget {
public:
  explicit ThreadMessageTarget(Handler handler);
  ~ThreadMessageTarget() override;

  std::thread::id receiverThread() const { return thread_.get_id(); }
  void stop();  // closes and joins the receiver thread

private:
  void wake() override;
  void run();

  std::mutex mutex_;
  std::condition_variable cv_;
  bool woken_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace mirvanel
