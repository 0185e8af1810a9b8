/*
 * Builds the equaliser dialog's band sliders, on/off box and preset menu, and sends slider
 * positions to the player's audio library as band gains. The sliders are first set from the
 * player's stored state, and only after that are their change handlers and the preset items
 * connected, so seeding them sends no gains. Gains reach the library only while the box is checked
 * and a library is loaded. Closing the dialog copies the positions and the box state back into the
 * player's equaliser state.
 */
#include "plugin/media/windows/Tfrmequal.h"

#include <QActionGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>
#include <QVBoxLayout>

#include "plugin/media/windows/Tfrmmain.h"

namespace mirvanel::fennimo {

Tfrmequal::Tfrmequal(Tfrmmain& player, QWidget* owner) : QDialog(owner), player_(player) {
  setObjectName("Tfrmequal");
  setWindowTitle("이퀄라이져");
  auto* bands = new QGridLayout;
  for (int i = 0; i < kEqualiserBands; ++i) {
    auto* bar = new QSlider(Qt::Vertical, this);
    bar->setObjectName(QString("TrackBar%1").arg(i + 1));
    bar->setRange(kBandGainMin, kBandGainMax);
    bar->setFixedHeight(120);
    trackBars_[i] = bar;
    auto* label = new QLabel(kEqualiserBandLabels[i], this);
    label->setAlignment(Qt::AlignHCenter);
    bands->addWidget(bar, 0, i, Qt::AlignHCenter);
    bands->addWidget(label, 1, i);
  }
  checkBox1_ = new QCheckBox("이퀄라이져 사용", this);
  checkBox1_->setObjectName("CheckBox1");
  button2_ = new QPushButton("프리셋", this);
  button2_->setObjectName("Button2");
  mnuPreset_ = new QMenu(this);
  mnuPreset_->setObjectName("mnuPreset");
  auto* row = new QHBoxLayout;
  row->addWidget(checkBox1_);
  row->addStretch(1);
  row->addWidget(button2_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addLayout(bands);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // clicked fires only on user clicks, not on setChecked, so showEvent calls CheckBoxClick itself
  // after restoring the box.
  connect(checkBox1_, &QCheckBox::clicked, this, [this] { CheckBoxClick(); });
  connect(button2_, &QPushButton::clicked, this,
          [this] { mnuPreset_->popup(button2_->mapToGlobal(button2_->rect().bottomLeft())); });
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(escape, &QShortcut::activated, this, &QDialog::close);
}

void Tfrmequal::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Runs once per dialog; doing this again on later shows would connect every handler and add
  // every preset item a second time.
  if (shown_) return;
  shown_ = true;
  const EqualiserState& eq = player_.Equaliser();
  for (int i = 0; i < kEqualiserBands; ++i) {
    trackBars_[i]->setValue(eq.gains[i]);
    connect(trackBars_[i], &QSlider::valueChanged, this, [this, i] { TrackBarChange(i); });
  }
  auto* group = new QActionGroup(mnuPreset_);
  group->setExclusive(true);
  for (int index = 0; index < kEqualiserPresets; ++index) {
    QAction* item = mnuPreset_->addAction(QString::fromUtf8(kEqualiserPresetTable[index].name));
    item->setCheckable(true);
    item->setData(index);
    item->setChecked(index == eq.preset);
    group->addAction(item);
    connect(item, &QAction::triggered, this, [this, index] { ApplyPreset(index); });
  }
  checkBox1_->setChecked(eq.enabled == 1);
  // Only when enabled are the stored gains sent to the library at once; a disabled equaliser sends
  // nothing here.
  if (checkBox1_->isChecked()) CheckBoxClick();
}

void Tfrmequal::TrackBarChange(int band) {
  if (!checkBox1_->isChecked() || !player_.Audio()) return;
  player_.Equaliser().SetBandGain(*player_.Audio(), band, trackBars_[band]->value());
}

void Tfrmequal::ApplyPreset(int index) {
  if (index < 0 || index >= kEqualiserPresets) return;
  for (int i = 0; i < kEqualiserBands; ++i) {
    // Set quietly, then applied once, so the change handler runs for every
    // band even when its position stays the same.
    trackBars_[i]->blockSignals(true);
    trackBars_[i]->setValue(PresetPosition(kEqualiserPresetTable[index].values[i]));
    trackBars_[i]->blockSignals(false);
    TrackBarChange(i);
  }
  const auto actions = mnuPreset_->actions();
  // The exclusive group unchecks the other items; the size check covers a menu not yet filled by
  // showEvent.
  if (index < actions.size()) actions[index]->setChecked(true);
  player_.Equaliser().preset = index;
}

void Tfrmequal::CheckBoxClick() {
  if (!player_.Audio()) return;
  // Unchecked sends 0 for every band but leaves the slider positions alone, so checking again
  // restores them.
  for (int i = 0; i < kEqualiserBands; ++i)
    player_.Equaliser().SetBandGain(*player_.Audio(), i, checkBox1_->isChecked() ? trackBars_[i]->value() : 0);
}

void Tfrmequal::done(int result) {
  EqualiserState& eq = player_.Equaliser();
  // Reached through accept, reject and the Escape shortcut's close, so the positions are kept
  // however the dialog ends.
  for (int i = 0; i < kEqualiserBands; ++i) eq.gains[i] = trackBars_[i]->value();
  eq.enabled = checkBox1_->isChecked() ? 1 : 0;
  QDialog::done(result);
}

}  // namespace mirvanel::fennimo
