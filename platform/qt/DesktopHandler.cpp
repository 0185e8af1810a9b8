#include "platform/qt/DesktopHandler.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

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
  connect(handler, &DesktopHandler::ended, receiver, [failed = std::move(failed)](OpenFailure failure) {
    if (failure != OpenFailure::kNone) failed(failure);
  });
}

DesktopHandler::DesktopHandler(ChildProcess child) : QObject(QCoreApplication::instance()), child_(std::move(child)) {
  if (!child_.started()) return;
  notifier_ = std::make_unique<QSocketNotifier>(child_.endHandle(), QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this] {
    notifier_->setEnabled(false);
    const std::optional<int> status = child_.Reap();
    if (!status) {
      notifier_->setEnabled(true);
      return;
    }
    Report(XdgOpenFailure(*status));
  });
}

// Still running: the child goes to the reaper with its descriptor.
DesktopHandler::~DesktopHandler() = default;

void DesktopHandler::Report(OpenFailure failure) {
  emit ended(failure);
  deleteLater();
}

}  // namespace mirvanel
