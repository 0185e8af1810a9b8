#include "client/widgets/WindowManagerAnswer.h"

#include <QEvent>
#include <QGuiApplication>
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
  connect(qApp, &QGuiApplication::applicationStateChanged, this, [this] { Check(); });
}

bool WindowManagerAnswer::Answered() const {
  if (!window_ || !window_->isVisible()) return true;
  const QWindow* handle = window_->windowHandle();
  if (!handle || !handle->isExposed()) return false;
  // A user in another program is not given this window's keys.
  return window_->isActiveWindow() || QGuiApplication::applicationState() != Qt::ApplicationActive;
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
    case QEvent::WindowActivate:
    case QEvent::Hide:
      // After the event has been handled: exposure and activation are
      // recorded by then.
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
