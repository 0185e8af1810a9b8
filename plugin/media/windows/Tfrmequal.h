// The equaliser dialog: ten bands, on/off and the presets. Changes reach the
// playing channel at once and the player's fields when the dialog closes.
#pragma once

#include <QDialog>

#include <array>

#include "plugin/media/core/EqualiserPresets.h"

class QCheckBox;
class QMenu;
class QPushButton;
class QSlider;

namespace mirvanel::fennimo {

class Tfrmmain;

class Tfrmequal final : public QDialog {
public:
  Tfrmequal(Tfrmmain& player, QWidget* owner);

  void ApplyPreset(int index);
  QMenu* PresetMenu() const { return mnuPreset_; }

protected:
  void showEvent(QShowEvent* event) override;
  void done(int result) override;

private:
  void TrackBarChange(int band);
  void CheckBoxClick();

  Tfrmmain& player_;
  std::array<QSlider*, kEqualiserBands> trackBars_{};
  QCheckBox* checkBox1_;
  QPushButton* button2_;
  QMenu* mnuPreset_;
  bool shown_ = false;
};

}  // namespace mirvanel::fennimo
