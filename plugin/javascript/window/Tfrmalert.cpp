#include "plugin/javascript/window/Tfrmalert.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace mirvanel::zentrava {

// The modal warning before a script runs. It shows a fixed read-only text, and a check box,
// checked at start, that the caller reads through KeepShowing afterwards. Cancel is the default
// answer.
Tfrmalert::Tfrmalert(QWidget* parent) : QDialog(parent) {
  setObjectName("frmalert");
  setWindowTitle(QString::fromUtf8("알림"));
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(QString::fromUtf8("계속 실행하시겠습니까?"), this);
  label->setObjectName("Label1");
  layout->addWidget(label);
  auto* memo = new QPlainTextEdit(this);
  memo->setObjectName("Memo1");
  memo->setReadOnly(true);
  memo->setPlainText(QString::fromUtf8(
      "출처가 명확하지 않은 스크립트는 실행할때 주의하시기 바랍니다.\n"
      "이 스크립트는 컴퓨터에 일정부분 접근이 가능한 프로그래밍 코드이며 \n"
      "잘못되거나 악의적인 스크립트는 컴퓨터에 해를 줄 수도 있습니다."));
  // Sized to four text lines plus a margin, so the three-line warning shows without scrolling.
  memo->setFixedHeight(memo->fontMetrics().lineSpacing() * 4 + 12);
  layout->addWidget(memo);
  CheckBox1_ = new QCheckBox(QString::fromUtf8("이 메세지 계속 표시"), this);
  CheckBox1_->setObjectName("CheckBox1");
  CheckBox1_->setChecked(true);
  layout->addWidget(CheckBox1_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* ok = new QPushButton(QString::fromUtf8("확인"), this);
  ok->setObjectName("Button1");
  auto* cancel = new QPushButton(QString::fromUtf8("취소"), this);
  cancel->setObjectName("Button2");
  // With auto-default off, OK does not become the default when it gets focus, so Enter still
  // presses Cancel and declines the run.
  ok->setAutoDefault(false);
  cancel->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addStretch();
  layout->addLayout(buttons);
  // Width is fixed at 480. The height follows the layout's hint, so the rows set the dialog's
  // size.
  resize(480, sizeHint().height());
}

bool Tfrmalert::KeepShowing() const { return CheckBox1_->isChecked(); }

}  // namespace mirvanel::zentrava
