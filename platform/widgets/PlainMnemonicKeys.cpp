/*
 * Lets a dialog's buttons answer to their mnemonic letter pressed without Alt. The filter is a
 * child of the dialog, so it is deleted along with it. On each key press it scans the dialog's
 * buttons for one whose "&" letter matches.
 */
#include "platform/widgets/PlainMnemonicKeys.h"

#include <QAbstractButton>
#include <QDialog>
#include <QKeyEvent>
#include <QKeySequence>

namespace mirvanel {

namespace {

class PlainMnemonicFilter final : public QObject {
public:
  explicit PlainMnemonicFilter(QDialog* dialog) : QObject(dialog), dialog_(dialog) {}

  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    // Alt goes to the buttons' own shortcuts; Ctrl and Meta are commands, not answers.
    if (key->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier)) return false;
    for (QAbstractButton* button : dialog_->findChildren<QAbstractButton*>()) {
      if (!button->isVisible() || !button->isEnabled()) continue;
      // The mnemonic comes from the "&" marker in the button text; a button without one is
      // skipped.
      const QKeySequence mnemonic = QKeySequence::mnemonic(button->text());
      if (mnemonic.isEmpty() || mnemonic[0].key() != key->key()) continue;
      // The first visible, enabled match in child order is clicked and the key is consumed;
      // holding Shift does not prevent a match.
      button->click();
      return true;
    }
    return false;
  }

private:
  QDialog* dialog_;
};

}  // namespace

void UsePlainMnemonicKeys(QDialog* dialog) { dialog->installEventFilter(new PlainMnemonicFilter(dialog)); }

}  // namespace mirvanel
