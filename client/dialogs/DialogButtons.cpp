/*
 * Builds the OK/Cancel row of a small dialog and returns both buttons to the caller.
 */
#include "client/dialogs/DialogButtons.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

namespace mirvanel {

DialogButtons AddDialogButtons(QDialog* dialog, QBoxLayout* layout, const char* okName, const char* cancelName) {
  auto* row = new QHBoxLayout;
  auto* ok = new QPushButton(QStringLiteral("확인"), dialog);
  ok->setObjectName(okName);
  // As the default button, OK is triggered by Enter.
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("취소"), dialog);
  cancel->setObjectName(cancelName);
  // The stretch in front pushes both buttons to the right edge.
  row->addStretch();
  row->addWidget(ok);
  row->addWidget(cancel);
  layout->addLayout(row);
  QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
  return {ok, cancel};
}

}  // namespace mirvanel
