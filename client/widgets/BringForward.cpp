#include "client/widgets/BringForward.h"

#include <QApplication>
#include <QWidget>

namespace mirvanel {

namespace {

void Unminimise(QWidget* w) {
  if (w->isHidden()) w->show();
  // Only the minimised bit: a maximised window comes back maximised.
  if (w->isMinimized()) w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
  w->raise();
}

}  // namespace

void BringForward(QWidget* window) {
  if (!window) return;
  Unminimise(window);
  QWidget* modal = QApplication::activeModalWidget();
  QWidget* target = modal && modal != window && modal->isVisible() ? modal : window;
  if (target != window) Unminimise(target);
  target->activateWindow();
}

}  // namespace mirvanel
