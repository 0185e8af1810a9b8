/*
 * Polls every 10 ms, with a timer owned by the application, until a modal widget is active, then
 * hands that widget once to the handler. Separately saves a grab of a window as a PNG under the
 * test-artifacts folder, creating the folder first.
 */
#include "tests/media/ModalAnswer.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QTimer>
#include <QWidget>

namespace mirvanel::test {

void AnswerNextModal(std::function<void(QWidget*)> handler) {
  auto* timer = new QTimer(qApp);
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, handler] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    // Stopping and scheduling deletion before the handler runs keeps further timeouts from handing
    // the same modal over again, even if the handler spins the event loop.
    timer->stop();
    timer->deleteLater();
    handler(modal);
  });
  timer->start();
}

void SaveWindowPicture(QWidget* window, const QString& name) {
  QDir().mkpath(MIRVANEL_TEST_ARTIFACTS);
  window->grab().save(QString(MIRVANEL_TEST_ARTIFACTS) + "/" + name + ".png");
}

}  // namespace mirvanel::test
