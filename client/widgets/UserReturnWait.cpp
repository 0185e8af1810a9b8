#include "client/widgets/UserReturnWait.h"

#include <vector>

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include "platform/MessageTarget.h"

namespace mirvanel {

namespace {

constexpr int kCloseRetryMs = 20;

std::vector<QEventLoop*>& Waits() {
  static std::vector<QEventLoop*> waits;  // the GUI thread's only
  return waits;
}

// Closing inside a worker's message would join the worker that waits for it.
void CloseWhenFree(QPointer<QWidget> window) {
  if (!window) return;
  if (MessageQueueTarget::HandlingOnThisThread()) {
    QTimer::singleShot(kCloseRetryMs, window, [window] { CloseWhenFree(window); });
    return;
  }
  window->close();
}

}  // namespace

bool UserReturnWait::UserHere() { return QGuiApplication::applicationState() == Qt::ApplicationActive; }

void UserReturnWait::StopAll() {
  for (QEventLoop* loop : Waits()) loop->exit(0);
}

UserReturnWait::UserReturnWait(QWidget* window) : window_(window) {}

UserReturnWait::~UserReturnWait() = default;

bool UserReturnWait::Wait() {
  if (UserHere()) return true;
  if (!window_) return false;
  QApplication::alert(window_);
  QEventLoop loop;
  connect(qApp, &QGuiApplication::applicationStateChanged, &loop, [&loop](Qt::ApplicationState state) {
    if (state == Qt::ApplicationActive) loop.exit(1);
  });
  loop_ = &loop;
  Waits().push_back(&loop);
  window_->installEventFilter(this);
  const bool back = loop.exec(QEventLoop::ExcludeUserInputEvents) == 1;
  if (window_) window_->removeEventFilter(this);
  std::erase(Waits(), &loop);
  loop_ = nullptr;
  if (closeAsked_ && window_) QTimer::singleShot(0, window_, [window = window_] { CloseWhenFree(window); });
  return back && !window_.isNull();
}

bool UserReturnWait::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_ && event->type() == QEvent::Close && loop_) {
    // Not now: the worker waits for this question. The close comes again
    // once the question has been answered for it.
    closeAsked_ = true;
    event->ignore();
    loop_->exit(0);
    return true;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace mirvanel
