// One blog call of a window, run on a thread of its own so the window stays
// responsive. The end step runs on the window's thread after the worker has
// done its work; the thread is joined there, never freed by itself.
#pragma once

#include <functional>
#include <memory>
#include <thread>

class QObject;

namespace mirvanel {

class BackgroundCall {
public:
  // done steps run on context's thread; context must outlive this object.
  explicit BackgroundCall(QObject* context);
  // Joins a call still running: whoever owns it aborts the work first.
  ~BackgroundCall();
  BackgroundCall(const BackgroundCall&) = delete;
  BackgroundCall& operator=(const BackgroundCall&) = delete;

  bool Running() const { return running_; }
  // False (nothing started) while a call runs.
  bool Start(std::function<void()> work, std::function<void()> done);

private:
  void Finish(const std::function<void()>& done);

  QObject* context_;
  // The posted end step finds this object through it, or finds it gone.
  std::shared_ptr<BackgroundCall*> self_;
  std::thread thread_;
  bool running_ = false;  // read and written on the context's thread only
};

}  // namespace mirvanel
