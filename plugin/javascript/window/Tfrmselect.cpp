#include "plugin/javascript/window/Tfrmselect.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace mirvanel::zentrava {

namespace {
constexpr int kDefaultWidth = 300;
constexpr int kMargin = 8;
}  // namespace

Tfrmselect::Tfrmselect(const QString& caption, const QString& label, const QStringList& items, int index, int width,
                       QWidget* parent)
    : QDialog(parent) {
  setObjectName("frmselect");
  setWindowTitle(caption);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
  auto* text = new QLabel(label, this);
  text->setObjectName("Label1");
  text->setWordWrap(true);
  layout->addWidget(text);
  ComboBox1_ = new QComboBox(this);
  ComboBox1_->setObjectName("ComboBox1");
  ComboBox1_->setEditable(false);
  ComboBox1_->addItems(items);
  if (index >= 0 && index < items.size()) ComboBox1_->setCurrentIndex(index);
  layout->addWidget(ComboBox1_);
  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(5);
  buttons->addStretch();
  auto* ok = new QPushButton(QString::fromUtf8("확인"), this);
  ok->setObjectName("Button1");
  ok->setDefault(true);
  auto* cancel = new QPushButton(QString::fromUtf8("취소"), this);
  cancel->setObjectName("Button2");
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  buttons->addStretch();
  layout->addLayout(buttons);
  resize(width > 0 ? width : kDefaultWidth, sizeHint().height());
}

int Tfrmselect::SelectedIndex() const { return ComboBox1_->currentIndex(); }

}  // namespace mirvanel::zentrava
