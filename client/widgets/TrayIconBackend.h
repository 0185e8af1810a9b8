// What TTrayIcon needs from the desktop's notification area. The program uses
// QtTrayIconBackend; tests give a fake that records what it was told.
#pragma once

#include <QIcon>
#include <QObject>
#include <QString>

namespace mirvanel {

class TrayIconBackend : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;

  // Whether the desktop has a notification area at all.
  virtual bool IsAvailable() const = 0;
  virtual void SetIcon(const QIcon& icon) = 0;
  virtual void SetToolTip(const QString& tip) = 0;
  virtual void SetVisible(bool visible) = 0;
  // iconKind: 0 none, 1 information, 2 warning, 3 error. False when the
  // desktop refused the message.
  virtual bool ShowMessage(const QString& title, const QString& text, int iconKind, int milliseconds) = 0;
  virtual bool HideMessage() = 0;

signals:
  // A left or right button released over the icon (twice for a double click).
  void Clicked();
  void MessageClicked();
};

}  // namespace mirvanel
