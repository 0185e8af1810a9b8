/*
 * Builds a modal picker: a wrapping label above a read-only combo box of the given items, followed
 * by the shared OK/Cancel row. The caller runs the dialog and then reads SelectedIndex.
 */
#include "plugin/javascript/window/Tfrmselect.h"
#include "plugin/javascript/window/OkCancelRow.h"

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
  // An index outside 0..items.size()-1 leaves the combo box's own choice: the first item, or -1
  // when the list is empty.
  if (index >= 0 && index < items.size()) ComboBox1_->setCurrentIndex(index);
  layout->addWidget(ComboBox1_);
  AddOkCancelRow(this, layout);
  // A width of 0 or less falls back to 300; the height follows the layout's size hint.
  resize(width > 0 ? width : kDefaultWidth, sizeHint().height());
}

// This is -1 when the list was empty.
int Tfrmselect::SelectedIndex() const { return ComboBox1_->currentIndex(); }

}  // namespace mirvanel::zentrava
