#include "TConfirmReplaceDialog.h"

#include <QLabel>

TConfirmReplaceDialog::TConfirmReplaceDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("바꾸기 확인"));
  lblConfirmation_ = new QLabel(this);
}

void TConfirmReplaceDialog::PrepareShow(const QRect&, int, int, int, const QString& searchText) {
  lblConfirmation_->setText(QStringLiteral("Replace this occurence of \"%1\"?").arg(searchText));
}
QString TConfirmReplaceDialog::Question() const { return lblConfirmation_->text(); }

TConfirmReplaceDialog::Hook& TConfirmReplaceDialog::TestHook() {
  static Hook hook;
  return hook;
}
void TConfirmReplaceDialog::SetTestHook(Hook hook) { TestHook() = std::move(hook); }

TConfirmReplaceDialog::Answer TConfirmReplaceDialog::Ask() {
  if (TestHook())
    return TestHook()(*this);
  exec();
  return Cancel;
}
