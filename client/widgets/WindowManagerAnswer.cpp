#include "client/widgets/WindowManagerAnswer.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

namespace mirvanel {

WindowManagerAnswer::WindowManagerAnswer(QWidget* window, int boundMs) : QObject(window), window_(window) {
  bound_.setSingleShot(true);
  bound_.setInterval(boundMs);
  connect(&bound_, &QTimer::timeout, this, [this] {
    auto then = std::move(then_);
    then_ = nullptr;
    if (then) then();
  });
  window->installEventFilter(this);
}

bool WindowManagerAnswer::Answered() const {
  if (!window_ || !window_->isVisible()) return true;
  // Mapped by the manager, which gives it the keys, if at all, as it maps
  // it. Qt's own focus is no sign: it follows a modal dialog at once.
  const QWindow* handle = window_->windowHandle();
  return handle && handle->isExposed();
}

void WindowManagerAnswer::WhenAnswered(std::function<void()> then) {
  then_ = std::move(then);
  // Its exposure comes to the platform window, made at the first showing.
  if (window_ && window_->windowHandle()) window_->windowHandle()->installEventFilter(this);
  bound_.start();
  Check();
}

void WindowManagerAnswer::Cancel() {
  bound_.stop();
  then_ = nullptr;
}

bool WindowManagerAnswer::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::Expose:
    case QEvent::Hide:
      // After the event has been handled: the exposure is recorded by then.
      if (then_) QMetaObject::invokeMethod(this, [this] { Check(); }, Qt::QueuedConnection);
      break;
    default:
      break;
  }
  return QObject::eventFilter(watched, event);
}

void WindowManagerAnswer::Check() {
  if (!then_ || !Answered()) return;
  bound_.stop();
  auto then = std::move(then_);
  then_ = nullptr;
  then();
}

}  // namespace mirvanel
