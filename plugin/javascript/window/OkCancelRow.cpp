/*
 * Appends a row holding the OK and Cancel buttons to a dialog's layout, wired to accept and
 * reject.
 */
#include "plugin/javascript/window/OkCancelRow.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

namespace mirvanel::zentrava {

void AddOkCancelRow(QDialog* dialog, QBoxLayout* layout) {
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(5);
  // The stretches on both sides keep the two buttons centred whatever the dialog's width.
  buttons->addStretch();
  auto* ok = new QPushButton(QString::fromUtf8("확인"), dialog);
  ok->setObjectName("Button1");
  // As the default button, OK is the one that Enter presses in the dialog.
  ok->setDefault(true);
  auto* cancel = new QPushButton(QString::fromUtf8("취소"), dialog);
  cancel->setObjectName("Button2");
  QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addStretch();
  layout->addLayout(buttons);
}

}  // namespace mirvanel::zentrava
