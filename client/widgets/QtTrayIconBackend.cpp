#include "client/widgets/QtTrayIconBackend.h"

#include <QApplication>
#include <QWidget>

#include "client/widgets/X11ButtonRelease.h"

namespace mirvanel {

namespace {

// Qt's own window for an embedded icon.
bool IsEmbeddedIcon(const QWidget* w) { return w && w->isWindow() && w->inherits("QSystemTrayIconSys"); }

}  // namespace

QtTrayIconBackend::QtTrayIconBackend(QObject* parent) : TrayIconBackend(parent) {
  connect(&tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    // An embedded icon's clicks come through the event filter, modal dialog or not.
    if (EmbeddedIcon()) return;
    // A double click arrives as a click and a double click: one per release.
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::Context ||
        reason == QSystemTrayIcon::DoubleClick)
      emit Clicked();
  });
  connect(&tray_, &QSystemTrayIcon::messageClicked, this, &TrayIconBackend::MessageClicked);
  QCoreApplication::instance()->installNativeEventFilter(this);
}

QtTrayIconBackend::~QtTrayIconBackend() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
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

QWidget* QtTrayIconBackend::EmbeddedIcon() const {
  if (!tray_.isVisible()) return nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (IsEmbeddedIcon(w)) return w;
  return nullptr;
}

bool QtTrayIconBackend::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
  if (eventType != "xcb_generic_event_t" || !tray_.isVisible()) return false;
  const std::optional<X11ButtonRelease> release = ReadX11ButtonRelease(message);
  if (!release || (release->button != 1 && release->button != 3)) return false;
  if (!IsEmbeddedIcon(QWidget::find(release->window))) return false;
  // The server sends one release for the pointer and one for its master.
  if (release->time == lastRelease_) return false;
  lastRelease_ = release->time;
  // Out of the window system's event handling before any window is shown.
  QMetaObject::invokeMethod(this, &TrayIconBackend::Clicked, Qt::QueuedConnection);
  return false;
}

}  // namespace mirvanel
