// The warning shown before each run: scripts reach the computer.
#pragma once

#include <QDialog>

class QCheckBox;

namespace mirvanel::zentrava {

class Tfrmalert : public QDialog {
  Q_OBJECT
public:
  explicit Tfrmalert(QWidget* parent = nullptr);
  // "이 메세지 계속 표시"
  bool KeepShowing() const;

private:
  QCheckBox* CheckBox1_;
};

}  // namespace mirvanel::zentrava
