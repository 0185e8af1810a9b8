// The program's icon in the desktop's notification area: its tip, its
// notification balloons, and a click that brings the main window back. The
// main window owns one; the balloon service shows its tray notices here.
#pragma once

#include <memory>

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "client/widgets/TrayIconBackend.h"

namespace mirvanel {

class TTrayIcon : public QObject {
  Q_OBJECT
public:
  static constexpr int kTipMax = 127;
  static constexpr int kBalloonTitleMax = 63;
  static constexpr int kBalloonTextMax = 255;
  // A time-out of 0 seconds or less means the desktop's usual one.
  static constexpr int kDefaultBalloonSeconds = 10;

  // Without a backend the real notification area is used.
  explicit TTrayIcon(QObject* owner = nullptr, std::unique_ptr<TrayIconBackend> backend = nullptr);
  ~TTrayIcon() override;

  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  QString Hint() const { return hint_; }
  // The tip is the short part of the hint, before a "|".
  void SetHint(const QString& hint);
  // Starts as the application's window icon.
  void SetIcon(const QIcon& icon);
  // The window a click restores and raises; starts as the owner when it is a widget.
  void SetMainWindow(QWidget* window) { mainWindow_ = window; }

  // iconKind: 0 none, 1 information, 2 warning, 3 error. False when there is
  // no notification area, the icon is hidden or the desktop refused.
  bool ShowBalloon(const QString& title, const QString& text, int seconds, int iconKind);
  bool HideBalloon();

  TrayIconBackend* Backend() const { return backend_.get(); }

signals:
  void OnBalloonHintTimeout();
  void OnBalloonHintClick();

private:
  void Restore();
  QString Tip() const;

  std::unique_ptr<TrayIconBackend> backend_;
  bool visible_ = false;
  QString hint_;
  QPointer<QWidget> mainWindow_;
  // The desktop does not say when a notification expires; this does.
  QTimer balloonTimer_;
};

}  // namespace mirvanel
