// The notification area through QSystemTrayIcon.
#pragma once

#include <QDeadlineTimer>
#include <QSystemTrayIcon>

#include "client/widgets/TrayIconBackend.h"

namespace mirvanel {

class QtTrayIconBackend final : public TrayIconBackend {
  Q_OBJECT
public:
  explicit QtTrayIconBackend(QObject* parent = nullptr);

  bool IsAvailable() const override;
  void SetIcon(const QIcon& icon) override { tray_.setIcon(icon); }
  void SetToolTip(const QString& tip) override { tray_.setToolTip(tip); }
  void SetVisible(bool visible) override;
  bool ShowMessage(const QString& title, const QString& text, int iconKind, int milliseconds) override;
  bool HideMessage() override;

private:
  QSystemTrayIcon tray_;
  QDeadlineTimer noticeShown_;  // until the desktop takes the last notice away
};

}  // namespace mirvanel
