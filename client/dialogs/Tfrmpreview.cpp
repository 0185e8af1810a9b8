/*
 * Asks which of several plug-ins should show a file: the caller fills the combo box with
 * SetCandidates, runs the dialog, then reads the picked row with Chosen and the keep-this-choice
 * flag with Always. Only an OK button is laid out, and the fixed size constraint holds the window
 * at the layout's size.
 */
#include "client/dialogs/Tfrmpreview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace mirvanel {

Tfrmpreview::Tfrmpreview(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("플러그인 선택"));
  auto* layout = new QVBoxLayout(this);
  auto* label1 = new QLabel(QStringLiteral("보기가 가능한 플러그인이 2개이상 발견 되었습니다."), this);
  label1->setObjectName("Label1");
  layout->addWidget(label1);
  comboBox1_ = new QComboBox(this);
  comboBox1_->setObjectName("ComboBox1");
  layout->addWidget(comboBox1_);
  checkBox1_ = new QCheckBox(QStringLiteral("항상 이 플러그인으로 보기"), this);
  checkBox1_->setObjectName("CheckBox1");
  layout->addWidget(checkBox1_);
  auto* ok = new QPushButton(QStringLiteral("확인"), this);
  ok->setObjectName("Button1");
  ok->setDefault(true);
  layout->addWidget(ok, 0, Qt::AlignHCenter);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

void Tfrmpreview::SetCandidates(const QStringList& names) {
  comboBox1_->clear();
  comboBox1_->addItems(names);
  // An empty list leaves the current index at -1, which Chosen then returns.
  if (!names.isEmpty()) comboBox1_->setCurrentIndex(0);
}

int Tfrmpreview::Chosen() const { return comboBox1_->currentIndex(); }
bool Tfrmpreview::Always() const { return checkBox1_->isChecked(); }

}  // namespace mirvanel
