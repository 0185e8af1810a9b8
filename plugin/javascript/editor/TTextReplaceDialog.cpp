/*
 * Adds the replacement text as a second row of the search dialog's grid, with its own history. It
 * reuses the base class's static helpers. CommitHistories pushes the replacement text after the
 * base class has pushed the search text, so OK updates both histories.
 */
#include "TTextReplaceDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

TTextReplaceDialog::TTextReplaceDialog(QWidget* parent) : TTextSearchDialog(parent) {
  setObjectName(QStringLiteral("TextReplaceDialog"));
  setWindowTitle(QStringLiteral("단어 바꾸기"));
  lblReplaceText_ = new QLabel(QStringLiteral("바꿀단어"), this);
  lblReplaceText_->setObjectName(QStringLiteral("lblReplaceText"));
  cbReplaceText_ = new QComboBox(this);
  cbReplaceText_->setObjectName(QStringLiteral("cbReplaceText"));
  cbReplaceText_->setEditable(true);
  cbReplaceText_->setInsertPolicy(QComboBox::NoInsert);
  lblReplaceText_->setBuddy(cbReplaceText_);
  // Row 1 sits under the search text in row 0; the base constructor has already created
  // textLayout_.
  textLayout_->addWidget(lblReplaceText_, 1, 0);
  textLayout_->addWidget(cbReplaceText_, 1, 1);
  // Tab moves from the search text straight to the replacement text.
  setTabOrder(cbSearchText_, cbReplaceText_);
}

QString TTextReplaceDialog::ReplaceText() const { return cbReplaceText_->currentText(); }
void TTextReplaceDialog::SetReplaceText(const QString& t) { cbReplaceText_->setEditText(t); }
QStringList TTextReplaceDialog::ReplaceTextHistory() const { return History(cbReplaceText_); }

void TTextReplaceDialog::SetReplaceTextHistory(const QStringList& h) {
  // clear() also wipes the edit text, so it is saved first and put back afterwards.
  const QString text = cbReplaceText_->currentText();
  cbReplaceText_->clear();
  cbReplaceText_->addItems(h);
  cbReplaceText_->setEditText(text);
}

void TTextReplaceDialog::CommitHistories() {
  TTextSearchDialog::CommitHistories();
  PushHistory(cbReplaceText_);
}
