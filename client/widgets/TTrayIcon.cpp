/*
 * Wraps a TrayIconBackend, the Qt one unless another is given, and keeps the state the backend
 * does not keep: whether the icon should show, the hint whose first part is the tip, and a
 * single-shot timer that stands for a balloon's life. Backend clicks call Restore, which brings
 * the main window forward. A click on a notice stops the timer and emits OnBalloonHintClick, and
 * the timer's expiry emits OnBalloonHintTimeout.
 */
#include "client/widgets/TTrayIcon.h"

#include <algorithm>

#include <QApplication>
#include <QStyle>

#include "client/widgets/BringForward.h"
#include "client/widgets/QtTrayIconBackend.h"
#include "client/widgets/TextLimit.h"

namespace mirvanel {

TTrayIcon::TTrayIcon(QObject* owner, std::unique_ptr<TrayIconBackend> backend)
    : QObject(owner), backend_(backend ? std::move(backend) : std::make_unique<QtTrayIconBackend>()) {
  // qobject_cast gives null for a non-widget owner; the QPointer turns null if the window is
  // destroyed later.
  mainWindow_ = qobject_cast<QWidget*>(owner);
  QIcon icon = QApplication::windowIcon();
  if (icon.isNull()) icon = QApplication::style()->standardIcon(QStyle::SP_DriveNetIcon);
  backend_->SetIcon(icon);
  balloonTimer_.setSingleShot(true);
  connect(&balloonTimer_, &QTimer::timeout, this, &TTrayIcon::OnBalloonHintTimeout);
  connect(backend_.get(), &TrayIconBackend::Clicked, this, &TTrayIcon::Restore);
  connect(backend_.get(), &TrayIconBackend::MessageClicked, this, [this] {
    balloonTimer_.stop();
    emit OnBalloonHintClick();
  });
}

TTrayIcon::~TTrayIcon() {
  // Hiding first stops the balloon timer and takes the icon out of the notification area.
  SetVisible(false);
  // Our slots must not run while the backend goes away.
  backend_->disconnect(this);
}

void TTrayIcon::SetVisible(bool visible) {
  visible_ = visible;
  // The tip is set before the icon shows, so a hidden icon picks up any hint set while it was
  // hidden.
  if (visible) backend_->SetToolTip(Tip());
  else balloonTimer_.stop();
  backend_->SetVisible(visible);
}

void TTrayIcon::SetHint(const QString& hint) {
  if (hint == hint_) return;
  hint_ = hint;
  // A hidden icon takes the new tip when it is shown.
  if (visible_) backend_->SetToolTip(Tip());
}

void TTrayIcon::SetIcon(const QIcon& icon) { backend_->SetIcon(icon); }

// The tip is the part of the hint before the first "|", passed through LeftCharacters with
// kTipMax; a hint "Connected|3 peers" gives "Connected".
QString TTrayIcon::Tip() const { return LeftCharacters(hint_.section('|', 0, 0), kTipMax); }

bool TTrayIcon::ShowBalloon(const QString& title, const QString& text, int seconds, int iconKind) {
  // The previous balloon's timer is stopped first, so its time-out cannot fire for the new one.
  HideBalloon();
  if (!visible_ || !backend_->IsAvailable()) return false;
  if (iconKind < 0 || iconKind > 3) iconKind = 0;
  // Seconds are capped at one day and turned into milliseconds; 5 gives 5000, and 0 or -1 gives
  // 10000.
  const int ms = (seconds > 0 ? std::min(seconds, 86400) : kDefaultBalloonSeconds) * 1000;
  if (!backend_->ShowMessage(LeftCharacters(title, kBalloonTitleMax), LeftCharacters(text, kBalloonTextMax), iconKind,
                             ms))
    return false;
  // The timer starts only after the backend has accepted the notice.
  balloonTimer_.start(ms);
  return true;
}

bool TTrayIcon::HideBalloon() {
  balloonTimer_.stop();
  if (!visible_ || !backend_->IsAvailable()) return false;
  return backend_->HideMessage();
}

void TTrayIcon::Restore() { BringForward(mainWindow_); }

}  // namespace mirvanel
