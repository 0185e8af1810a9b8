// "The target file exists" question of a download: overwrite, new name, skip
// or resume, optionally remembered so the downloads stop asking.
#pragma once

#include <QDialog>

#include "engine/TSimpleConfig.h"

class QCheckBox;
class QLabel;
class QRadioButton;

namespace mirvanel {

class Tfrmexist : public QDialog {
  Q_OBJECT
public:
  static constexpr int kSkip = 2;

  Tfrmexist(TSimpleConfig& settings, const QString& path, QWidget* parent = nullptr);

  // Shows the dialog; the answer for the download (0 overwrite, 1 new name,
  // 2 skip, 3 resume). OK stores the choice and the "do not ask" box; Cancel
  // or closing stores nothing and skips.
  int Ask();

private:
  void Store();

  TSimpleConfig& settings_;
  QLabel* label1_;
  QRadioButton* radio_[4];
  QCheckBox* checkBox1_;
};

}  // namespace mirvanel
