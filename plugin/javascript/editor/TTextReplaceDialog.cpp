#include "TTextReplaceDialog.h"

#include <QComboBox>
#include <QLabel>

TTextReplaceDialog::TTextReplaceDialog(QWidget* parent) : TTextSearchDialog(parent) {
  setWindowTitle(QStringLiteral("단어 바꾸기"));
  cbReplaceText_ = new QComboBox(this);
  cbReplaceText_->setEditable(true);
}

QString TTextReplaceDialog::ReplaceText() const { return cbReplaceText_->currentText(); }
void TTextReplaceDialog::SetReplaceText(const QString& t) { cbReplaceText_->setEditText(t); }
QStringList TTextReplaceDialog::ReplaceTextHistory() const { return History(cbReplaceText_); }
void TTextReplaceDialog::SetReplaceTextHistory(const QStringList& h) {
  cbReplaceText_->clear();
  cbReplaceText_->addItems(h);
}
void TTextReplaceDialog::CommitHistories() {
  TTextSearchDialog::CommitHistories();
  PushHistory(cbReplaceText_);
}
