/*
 * Asks for a stored file's new name and whether its time is kept: the caller sets the old name
 * with SetName, runs the dialog and reads Name once it is accepted. The keep-time box starts from
 * c_rename_fixdate and is written back only when OK passes its check.
 */
#include "client/dialogs/Tfrmrename.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "client/dialogs/DialogButtons.h"
#include "client/dialogs/MessageBoxes.h"

namespace mirvanel {

Tfrmrename::Tfrmrename(TSimpleConfig& settings, QWidget* parent) : QDialog(parent), settings_(settings) {
  setWindowTitle(QStringLiteral("이름바꾸기"));
  auto* layout = new QVBoxLayout(this);
  auto* label1 = new QLabel(QStringLiteral("새로운 파일이름"), this);
  label1->setObjectName("Label1");
  layout->addWidget(label1);
  edit1_ = new QLineEdit(this);
  edit1_->setObjectName("Edit1");
  edit1_->setMinimumWidth(360);
  layout->addWidget(edit1_);
  checkBox1_ = new QCheckBox(QStringLiteral("파일시간 유지하기"), this);
  checkBox1_->setObjectName("CheckBox1");
  checkBox1_->setChecked(settings_.c_rename_fixdate.load());
  layout->addWidget(checkBox1_);
  // OK goes to BitBtn1Click instead of straight to accept, so the name can be checked first.
  connect(AddDialogButtons(this, layout, "BitBtn1", "BitBtn2").ok, &QPushButton::clicked, this,
          &Tfrmrename::BitBtn1Click);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void Tfrmrename::SetName(const QString& name) { edit1_->setText(name); }
QString Tfrmrename::Name() const { return edit1_->text(); }

void Tfrmrename::BitBtn1Click() {
  if (edit1_->text().isEmpty()) {
    MessageBoxes::Error(this, QStringLiteral("파일이름을 입력해 주세요."));
    return;
  }
  // Reached only with a non-empty name on OK, so leaving any other way never changes the stored
  // setting.
  settings_.c_rename_fixdate = checkBox1_->isChecked();
  accept();
}

}  // namespace mirvanel
