/*
 * Runs xdg-open on a target, reports through ended how it finished, then deletes itself. When the
 * child offers an end handle, a socket notifier wakes the handler when the child ends. Otherwise
 * it polls Reap with growing delays. The application instance is its parent, so callers keep no
 * pointer. A failure is passed on to an optional receiver's callback.
 */
#include "platform/qt/DesktopHandler.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>

namespace mirvanel {

DesktopHandler* DesktopHandler::Open(const std::string& target) {
  auto* handler = new DesktopHandler(ChildProcess::Start({"xdg-open", target}, {}, true));
  if (!handler->child_.started())
    QTimer::singleShot(0, handler, [handler] { handler->Report(OpenFailure::kNoTool); });
  return handler;
}

void DesktopHandler::Open(const std::string& target, const QObject* receiver,
                          std::function<void(OpenFailure)> failed) {
  DesktopHandler* handler = Open(target);
  if (!receiver || !failed) return;
  // A success (kNone) does not reach the callback.
  connect(handler, &DesktopHandler::ended, receiver, [failed = std::move(failed)](OpenFailure failure) {
    if (failure != OpenFailure::kNone) failed(failure);
  });
}

DesktopHandler::DesktopHandler(ChildProcess child) : QObject(QCoreApplication::instance()), child_(std::move(child)) {
  if (!child_.started()) return;
  if (child_.endHandle() < 0) {
    AskAfter(20);
    return;
  }
  notifier_ = std::make_unique<QSocketNotifier>(child_.endHandle(), QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
    // Disabled while reaping, and enabled again if the child has not ended yet.
    notifier_->setEnabled(false);
    const std::optional<int> status = child_.Reap();
    if (!status) {
      notifier_->setEnabled(true);
      return;
    }
    Report(XdgOpenFailure(*status));
  });
}

// Still running: the child goes to the reaper.
DesktopHandler::~DesktopHandler() = default;

// No pidfd: xdg-open mostly ends at once, a handler in its foreground maybe
// hours later.
void DesktopHandler::AskAfter(int milliseconds) {
  QTimer::singleShot(milliseconds, this, [this, milliseconds] {
    if (const std::optional<int> status = child_.Reap())
      Report(XdgOpenFailure(*status));
    else
      AskAfter(std::min(milliseconds * 2, 500));
  });
}

void DesktopHandler::Report(OpenFailure failure) {
  emit ended(failure);
  // Deferred, since the handler may be inside one of its own signal handlers.
  deleteLater();
}

}  // namespace mirvanel
