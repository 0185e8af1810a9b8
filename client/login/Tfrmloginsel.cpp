/*
 * Offers a fixed list of blog addresses in a non-editable drop-down and returns the user's pick.
 * Choose builds the dialog on the stack, runs it modally, and turns every outcome into an index:
 * the current item when OK accepted it, otherwise urls.size().
 */
#include "client/login/Tfrmloginsel.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "client/dialogs/DialogButtons.h"

namespace mirvanel {

Tfrmloginsel::Tfrmloginsel(const std::vector<std::string>& urls, QWidget* parent) : QDialog(parent) {
  setObjectName("frmloginsel");
  setWindowTitle("로그인 사이트 선택");
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);

  auto* Label1 = new QLabel("2개이상의 로그인사이트가 발견되었습니다. 정확한 항목을 선택해주세요.", this);
  Label1->setObjectName("Label1");
  Label1->setWordWrap(true);
  ComboBox1 = new QComboBox(this);
  ComboBox1->setObjectName("ComboBox1");
  ComboBox1->setEditable(false);
  for (const std::string& url : urls) ComboBox1->addItem(QString::fromStdString(url));
  // A non-editable box with items starts on the first one, so OK without touching it returns 0.
  if (ComboBox1->count() > 0) ComboBox1->setCurrentIndex(0);
  ComboBox1->setMinimumWidth(360);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label1);
  layout->addWidget(ComboBox1);
  const DialogButtons buttons = AddDialogButtons(this, layout, "BitBtn1", "BitBtn2");
  connect(buttons.ok, &QPushButton::clicked, this, &QDialog::accept);
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

int Tfrmloginsel::Choose(const std::vector<std::string>& urls, QWidget* parent) {
  Tfrmloginsel dialog(urls, parent);
  if (dialog.exec() == QDialog::Accepted && dialog.ComboBox1->currentIndex() >= 0)
    return dialog.ComboBox1->currentIndex();
  // For example, three addresses and a dialog closed without OK give 3, one past the last index.
  // With no addresses, even OK returns 0, which equals the size.
  return static_cast<int>(urls.size());
}

}  // namespace mirvanel
