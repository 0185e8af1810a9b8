// The notification area through QSystemTrayIcon. Where the desktop embeds the
// icon as a window of ours (an XEmbed tray), its clicks are read from the X
// events themselves: Qt holds back input to that window while a modal dialog
// is up, and the icon is the user's way back to a window hidden behind it.
#pragma once

#include <cstdint>

#include <QAbstractNativeEventFilter>
#include <QDeadlineTimer>
#include <QSystemTrayIcon>

#include "client/widgets/TrayIconBackend.h"

namespace mirvanel {

class QtTrayIconBackend final : public TrayIconBackend, private QAbstractNativeEventFilter {
  Q_OBJECT
public:
  explicit QtTrayIconBackend(QObject* parent = nullptr);
  ~QtTrayIconBackend() override;

  bool IsAvailable() const override;
  void SetIcon(const QIcon& icon) override { tray_.setIcon(icon); }
  void SetToolTip(const QString& tip) override { tray_.setToolTip(tip); }
  void SetVisible(bool visible) override;
  bool ShowMessage(const QString& title, const QString& text, int iconKind, int milliseconds) override;
  bool HideMessage() override;

private:
  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
  // The icon's own window where the tray embeds it; null for a tray that
  // talks to us over D-Bus.
  QWidget* EmbeddedIcon() const;

  QSystemTrayIcon tray_;
  QDeadlineTimer noticeShown_;  // until the desktop takes the last notice away
  std::uint32_t lastRelease_ = 0;  // the server's time of the last release taken
};

}  // namespace mirvanel
