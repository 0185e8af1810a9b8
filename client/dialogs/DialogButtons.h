// The "확인" / "취소" pair at the bottom right of the small dialogs.
#pragma once

class QBoxLayout;
class QDialog;
class QPushButton;

namespace mirvanel {

struct DialogButtons {
  QPushButton* ok;
  QPushButton* cancel;
};

// Appends a row to layout with OK (the default button; its click is the
// caller's to connect) and Cancel (rejects the dialog).
DialogButtons AddDialogButtons(QDialog* dialog, QBoxLayout* layout, const char* okName, const char* cancelName);

}  // namespace mirvanel
