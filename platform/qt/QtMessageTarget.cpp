#include "platform/qt/QtMessageTarget.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>

namespace mirvanel {

std::shared_ptr<QtMessageTarget> QtMessageTarget::create(Handler handler) {
  return std::shared_ptr<QtMessageTarget>(new QtMessageTarget(std::move(handler)));
}

QtMessageTarget::QtMessageTarget(Handler handler)
    : MessageQueueTarget(std::move(handler)), pump_(new QObject) {
  setReceiverThread(std::this_thread::get_id());
}

QtMessageTarget::~QtMessageTarget() {
  close();
  // The last reference may go away on a worker; the pump belongs to the GUI thread.
  if (QThread::currentThread() == pump_->thread())
    delete pump_;
  else
    pump_->deleteLater();
}

void QtMessageTarget::wake() {
  std::weak_ptr<QtMessageTarget> weak = weak_from_this();
  QMetaObject::invokeMethod(
      pump_,
      [weak] {
        if (auto self = weak.lock()) self->dispatch();
      },
      Qt::QueuedConnection);
}

}  // namespace mirvanel
