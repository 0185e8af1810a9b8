// A key that a control's own command takes before the window-wide shortcut
// of the same key (the folder tree's F4 beside the seed menu's F4): Qt would
// otherwise see two shortcuts and run neither.
#pragma once

#include <QKeySequence>
#include <QObject>

class QAction;

namespace mirvanel {

class KeyCommandFilter : public QObject {
  Q_OBJECT
public:
  // Installs itself on control; key runs command while control has the focus.
  KeyCommandFilter(QWidget* control, QKeySequence key, QAction* command);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QKeySequence key_;
  QAction* command_;
};

}  // namespace mirvanel
