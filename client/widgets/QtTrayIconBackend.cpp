#include "client/widgets/QtTrayIconBackend.h"

namespace mirvanel {

QtTrayIconBackend::QtTrayIconBackend(QObject* parent) : TrayIconBackend(parent) {
  connect(&tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    // A double click arrives as a click and a double click: one per release.
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context ||
        reason == QSystemTrayIcon::DoubleClick)
      emit Clicked();
  });
  connect(&tray_, &QSystemTrayIcon::messageClicked, this, &TrayIconBackend::MessageClicked);
}

bool QtTrayIconBackend::IsAvailable() const { return QSystemTrayIcon::isSystemTrayAvailable(); }

void QtTrayIconBackend::SetVisible(bool visible) {
  if (!visible || IsAvailable()) tray_.setVisible(visible);
}

bool QtTrayIconBackend::ShowMessage(const QString& title, const QString& text, int iconKind, int milliseconds) {
  if (!IsAvailable() || !QSystemTrayIcon::supportsMessages() || !tray_.isVisible()) return false;
  static const QSystemTrayIcon::MessageIcon kIcons[] = {QSystemTrayIcon::NoIcon, QSystemTrayIcon::Information,
                                                        QSystemTrayIcon::Warning, QSystemTrayIcon::Critical};
  tray_.showMessage(title, text, kIcons[iconKind & 3], milliseconds);
  noticeShown_.setRemainingTime(milliseconds);
  return true;
}

bool QtTrayIconBackend::HideMessage() {
  // A desktop notification cannot be taken back once sent; it leaves by its
  // own time-out. Only when none is left on show is nothing shown.
  return IsAvailable() && tray_.isVisible() && noticeShown_.hasExpired();
}

}  // namespace mirvanel
