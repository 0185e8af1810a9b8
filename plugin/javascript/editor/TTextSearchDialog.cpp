/*
 * A modal dialog with a search combo box and its history, four option boxes and a pair of
 * direction buttons. Each getter and setter maps straight onto one widget. Execute either runs
 * exec or hands the dialog to a static test hook. On the exec path OK reaches the overridden
 * accept; on the hook path an Accepted result is committed directly. Either way CommitHistories
 * moves the entered text to the top of its list. Subclasses add rows through the protected grid
 * and extend CommitHistories.
 */
#include "TTextSearchDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// This limit applies only when a history is read back; PushHistory does not trim the combo box
// itself.
constexpr int kHistoryMax = 10;
}

TTextSearchDialog::TTextSearchDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("TextSearchDialog"));
  setWindowTitle(QStringLiteral("글자 찾기"));

  lblSearchText_ = new QLabel(QStringLiteral("검색어"), this);
  lblSearchText_->setObjectName(QStringLiteral("lblSearchText"));
  cbSearchText_ = new QComboBox(this);
  cbSearchText_->setObjectName(QStringLiteral("cbSearchText"));
  cbSearchText_->setEditable(true);
  // NoInsert keeps Enter from adding typed text to the list, so the history changes only through
  // PushHistory.
  cbSearchText_->setInsertPolicy(QComboBox::NoInsert);
  cbSearchText_->setMinimumWidth(220);
  lblSearchText_->setBuddy(cbSearchText_);

  gbSearchOptions_ = new QGroupBox(QStringLiteral("옵션"), this);
  gbSearchOptions_->setObjectName(QStringLiteral("gbSearchOptions"));
  cbSearchCaseSensitive_ = new QCheckBox(QStringLiteral("대소문자 구분"), gbSearchOptions_);
  cbSearchCaseSensitive_->setObjectName(QStringLiteral("cbSearchCaseSensitive"));
  cbSearchWholeWords_ = new QCheckBox(QStringLiteral("일치하는 단어만"), gbSearchOptions_);
  cbSearchWholeWords_->setObjectName(QStringLiteral("cbSearchWholeWords"));
  cbSearchFromCursor_ = new QCheckBox(QStringLiteral("현재위치 부터 검색"), gbSearchOptions_);
  cbSearchFromCursor_->setObjectName(QStringLiteral("cbSearchFromCursor"));
  cbSearchSelectedOnly_ = new QCheckBox(QStringLiteral("선택영역에서만 검색"), gbSearchOptions_);
  cbSearchSelectedOnly_->setObjectName(QStringLiteral("cbSearchSelectedOnly"));
  auto* options = new QVBoxLayout(gbSearchOptions_);
  options->addWidget(cbSearchCaseSensitive_);
  options->addWidget(cbSearchWholeWords_);
  options->addWidget(cbSearchFromCursor_);
  options->addWidget(cbSearchSelectedOnly_);

  rgSearchDirection_ = new QGroupBox(QStringLiteral("방향"), this);
  rgSearchDirection_->setObjectName(QStringLiteral("rgSearchDirection"));
  rbForward_ = new QRadioButton(QStringLiteral("앞으로"), rgSearchDirection_);
  rbForward_->setObjectName(QStringLiteral("rbForward"));
  rbBackward_ = new QRadioButton(QStringLiteral("뒤로"), rgSearchDirection_);
  rbBackward_->setObjectName(QStringLiteral("rbBackward"));
  // Forward is checked by default, so SearchBackwards answers false until it is set.
  rbForward_->setChecked(true);
  auto* direction = new QVBoxLayout(rgSearchDirection_);
  direction->addWidget(rbForward_);
  direction->addWidget(rbBackward_);
  direction->addStretch();

  btnOK_ = new QPushButton(QStringLiteral("확인"), this);
  btnOK_->setObjectName(QStringLiteral("btnOK"));
  btnOK_->setDefault(true);
  btnCancel_ = new QPushButton(QStringLiteral("취소"), this);
  btnCancel_->setObjectName(QStringLiteral("btnCancel"));
  // OK goes through the overridden accept, so the histories are committed before the dialog
  // closes.
  connect(btnOK_, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel_, &QPushButton::clicked, this, &QDialog::reject);

  // The grid is kept as a member so a subclass can add rows below the search text.
  textLayout_ = new QGridLayout;
  textLayout_->addWidget(lblSearchText_, 0, 0);
  textLayout_->addWidget(cbSearchText_, 0, 1);
  auto* groups = new QHBoxLayout;
  groups->addWidget(gbSearchOptions_);
  groups->addWidget(rgSearchDirection_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK_);
  buttons->addWidget(btnCancel_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(textLayout_);
  layout->addLayout(groups);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool TTextSearchDialog::SearchBackwards() const { return rbBackward_->isChecked(); }
// The two radio buttons are exclusive within their group box, so checking the opposite one is how
// the other gets unchecked.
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
  // clear() also wipes the edit text, so it is saved first and put back afterwards.
  const QString text = cbSearchText_->currentText();
  cbSearchText_->clear();
  cbSearchText_->addItems(h);
  cbSearchText_->setEditText(text);
}

TTextSearchDialog::Hook& TTextSearchDialog::TestHook() {
  // One function-local static shared by every dialog, including subclasses; an empty hook means a
  // real exec.
  static Hook hook;
  return hook;
}

void TTextSearchDialog::SetTestHook(Hook hook) { TestHook() = std::move(hook); }

int TTextSearchDialog::Execute() {
  // The hook path never calls accept(), so an Accepted result commits the histories here instead.
  if (TestHook()) {
    const int result = TestHook()(*this);
    if (result == QDialog::Accepted)
      CommitHistories();
    return result;
  }
  return exec();
}

void TTextSearchDialog::accept() {
  CommitHistories();
  QDialog::accept();
}

// Empty text is never recorded. An equal entry (exact, case-sensitive) is removed before the new
// one goes to the top, so there are no duplicates: "b","a" with "a" pushed becomes "a","b". The
// edit text is set again so the box shows exactly what was entered.
void TTextSearchDialog::PushHistory(QComboBox* box) {
  const QString text = box->currentText();
  if (text.isEmpty())
    return;
  const int at = box->findText(text, Qt::MatchFixedString | Qt::MatchCaseSensitive);
  if (at >= 0)
    box->removeItem(at);
  box->insertItem(0, text);
  box->setCurrentIndex(0);
  box->setEditText(text);
}

// Reads from the top, so a box with 12 items answers its first 10.
QStringList TTextSearchDialog::History(const QComboBox* box) {
  QStringList out;
  for (int i = 0; i < box->count() && i < kHistoryMax; ++i)
    out << box->itemText(i);
  return out;
}

// Virtual so the replace dialog can push its second box as well.
void TTextSearchDialog::CommitHistories() { PushHistory(cbSearchText_); }
