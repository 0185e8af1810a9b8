/*
 * Asks what a download should do when its target file already exists. The constructor shows the
 * path shortened by ShortenMiddleWide to a limit of 50, four radio choices with the stored
 * c_download_existmethod preselected, and a "do not ask again" box. Ask runs the dialog modally.
 * On OK, Store writes the chosen index and the box to the shared settings before accept, and Ask
 * then returns the method read back from the settings. Any other end returns kSkip and leaves the
 * settings as they were.
 */
#include "client/dialogs/Tfrmexist.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "client/dialogs/DialogButtons.h"
#include "common/TextHelpers.h"

namespace mirvanel {

Tfrmexist::Tfrmexist(TSimpleConfig& settings, const QString& path, QWidget* parent)
    : QDialog(parent), settings_(settings) {
  setWindowTitle(QStringLiteral("파일이 존재합니다."));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  auto* layout = new QVBoxLayout(this);

  std::string shortPath;
  ShortenMiddleWide(path.toStdString(), 50, shortPath);
  label1_ = new QLabel(QString::fromStdString(shortPath), this);
  label1_->setObjectName("Label1");
  layout->addWidget(label1_);

  const char* captions[4] = {"그냥 덮어쓰기", "적절한 이름으로 변경", "취소하고 건너띄기", "이어서 받기"};
  for (int i = 0; i < 4; ++i) {
    radio_[i] = new QRadioButton(QString::fromUtf8(captions[i]), this);
    radio_[i]->setObjectName(QStringLiteral("RadioButton%1").arg(i + 1));
    layout->addWidget(radio_[i]);
  }
  const int method = settings_.c_download_existmethod.load();
  // Stored values 0, 1 and 2 select that radio. Any other value selects resume (index 3), for
  // example -1 or 5 both give radio_[3].
  radio_[method >= 0 && method <= 2 ? method : 3]->setChecked(true);

  checkBox1_ = new QCheckBox(QStringLiteral("다시 묻지않고 같은 동작하기(설정에서 변경 가능)"), this);
  checkBox1_->setObjectName("CheckBox1");
  layout->addWidget(checkBox1_);

  const DialogButtons buttons = AddDialogButtons(this, layout, "Button1", "Button2");
  // With SetFixedSize and MSWindowsFixedSizeDialogHint, the dialog keeps its layout's size hint
  // and cannot be resized.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  // Store must run before accept, because Ask reads the answer back from the settings after exec
  // returns.
  connect(buttons.ok, &QPushButton::clicked, this, [this] {
    Store();
    accept();
  });
}

void Tfrmexist::Store() {
  // The fallback of 3 matches the constructor's fallback for an unknown stored value.
  int method = 3;
  for (int i = 0; i < 4; ++i)
    if (radio_[i]->isChecked()) {
      method = i;
      break;
    }
  settings_.c_download_existmethod = method;
  settings_.c_download_existnoalert = checkBox1_->isChecked();
}

int Tfrmexist::Ask() {
  // The result is the value Store just wrote, always in 0..3.
  if (exec() != QDialog::Accepted) return kSkip;
  return settings_.c_download_existmethod.load();
}

}  // namespace mirvanel
