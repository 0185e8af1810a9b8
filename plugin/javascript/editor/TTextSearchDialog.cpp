#include "TTextSearchDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

TTextSearchDialog::TTextSearchDialog(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("글자 찾기"));
  cbSearchText_ = new QComboBox(this);
  cbSearchText_->setEditable(true);
  cbSearchCaseSensitive_ = new QCheckBox(this);
  cbSearchWholeWords_ = new QCheckBox(this);
  cbSearchFromCursor_ = new QCheckBox(this);
  cbSearchSelectedOnly_ = new QCheckBox(this);
  rbForward_ = new QRadioButton(this);
  rbBackward_ = new QRadioButton(this);
  rbForward_->setChecked(true);
}

bool TTextSearchDialog::SearchBackwards() const { return rbBackward_->isChecked(); }
void TTextSearchDialog::SetSearchBackwards(bool v) { (v ? rbBackward_ : rbForward_)->setChecked(true); }
bool TTextSearchDialog::SearchCaseSensitive() const { return cbSearchCaseSensitive_->isChecked(); }
void TTextSearchDialog::SetSearchCaseSensitive(bool v) { cbSearchCaseSensitive_->setChecked(v); }
bool TTextSearchDialog::SearchFromCursor() const { return cbSearchFromCursor_->isChecked(); }
void TTextSearchDialog::SetSearchFromCursor(bool v) { cbSearchFromCursor_->setChecked(v); }
bool TTextSearchDialog::SearchInSelectionOnly() const { return cbSearchSelectedOnly_->isChecked(); }
void TTextSearchDialog::SetSearchInSelectionOnly(bool v) { cbSearchSelectedOnly_->setChecked(v); }
bool TTextSearchDialog::SearchWholeWords() const { return cbSearchWholeWords_->isChecked(); }
void TTextSearchDialog::SetSearchWholeWords(bool v) { cbSearchWholeWords_->setChecked(v); }
QString TTextSearchDialog::SearchText() const { return cbSearchText_->currentText(); }
void TTextSearchDialog::SetSearchText(const QString& t) { cbSearchText_->setEditText(t); }
QStringList TTextSearchDialog::SearchTextHistory() const { return History(cbSearchText_); }
void TTextSearchDialog::SetSearchTextHistory(const QStringList& h) {
  cbSearchText_->clear();
  cbSearchText_->addItems(h);
}

TTextSearchDialog::Hook& TTextSearchDialog::TestHook() {
  static Hook hook;
  return hook;
}
void TTextSearchDialog::SetTestHook(Hook hook) { TestHook() = std::move(hook); }

int TTextSearchDialog::Execute() {
  if (TestHook()) {
    const int r = TestHook()(*this);
    if (r == QDialog::Accepted)
      CommitHistories();
    return r;
  }
  return exec();
}

void TTextSearchDialog::accept() {
  CommitHistories();
  QDialog::accept();
}

void TTextSearchDialog::PushHistory(QComboBox*) {}
QStringList TTextSearchDialog::History(const QComboBox* box) {
  QStringList out;
  for (int i = 0; i < box->count() && i < 10; ++i)
    out << box->itemText(i);
  return out;
}
void TTextSearchDialog::CommitHistories() { PushHistory(cbSearchText_); }
