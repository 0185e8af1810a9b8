#include "client/widgets/BringForward.h"

#include <QApplication>
#include <QWidget>

namespace mirvanel {

namespace {

void ShowRaised(QWidget* w) {
  if (w->isHidden()) w->show();
  // Only the minimised bit: a maximised window comes back maximised.
  if (w->isMinimized()) w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
  w->raise();
}

}  // namespace

void BringForward(QWidget* window) {
  if (!window) return;
  ShowRaised(window);
  QWidget* modal = QApplication::activeModalWidget();
  QWidget* target = modal && modal != window && modal->isVisible() ? modal : window;
  if (target != window) ShowRaised(target);
  target->activateWindow();
}

}  // namespace mirvanel
