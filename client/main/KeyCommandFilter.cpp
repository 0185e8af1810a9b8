/*
 * An event filter on one control that claims a single key combination: it accepts the
 * ShortcutOverride so the window-wide shortcut of that key does not take it, then runs the command
 * on the key press.
 */
#include "client/main/KeyCommandFilter.h"

#include <QAction>
#include <QKeyEvent>
#include <QWidget>

namespace mirvanel {

KeyCommandFilter::KeyCommandFilter(QWidget* control, QKeySequence key, QAction* command)
    : QObject(control), key_(std::move(key)), command_(command) {
  control->installEventFilter(this);
}

// For ShortcutOverride it returns false, so the accepted event still goes on to the control; a
// matching key press is consumed even when the command is disabled.
bool KeyCommandFilter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (QKeySequence(key->keyCombination()) == key_) {
      event->accept();  // ShortcutOverride: the key comes to the control as a key press
      if (event->type() == QEvent::KeyPress && command_->isEnabled()) command_->trigger();
      return event->type() == QEvent::KeyPress;
    }
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace mirvanel
