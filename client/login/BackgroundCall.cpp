#include "client/login/BackgroundCall.h"

#include <QMetaObject>
#include <QObject>

namespace mirvanel {

BackgroundCall::BackgroundCall(QObject* context)
    : context_(context), self_(std::make_shared<BackgroundCall*>(this)) {}

BackgroundCall::~BackgroundCall() {
  self_.reset();
  if (thread_.joinable()) thread_.join();
}

bool BackgroundCall::Start(std::function<void()> work, std::function<void()> done) {
  if (running_) return false;
  if (thread_.joinable()) thread_.join();
  running_ = true;
  std::weak_ptr<BackgroundCall*> self = self_;
  thread_ = std::thread([context = context_, self, work = std::move(work), done = std::move(done)]() mutable {
    work();
    // Runs on the context's thread; does nothing when this object went
    // first (it joined the thread then).
    QMetaObject::invokeMethod(
        context,
        [self, done = std::move(done)] {
          if (auto call = self.lock()) (*call)->Finish(done);
        },
        Qt::QueuedConnection);
  });
  return true;
}

void BackgroundCall::Finish(const std::function<void()>& done) {
  // The worker has posted its last word; it only has to leave.
  if (thread_.joinable()) thread_.join();
  running_ = false;
  // done may destroy this object: nothing of it is touched afterwards.
  if (done) done();
}

}  // namespace mirvanel
