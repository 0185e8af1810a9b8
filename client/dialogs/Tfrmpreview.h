// The choice among several plug-ins that can show a file.
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;

namespace mirvanel {

class Tfrmpreview : public QDialog {
  Q_OBJECT
public:
  explicit Tfrmpreview(QWidget* parent = nullptr);

  void SetCandidates(const QStringList& names);
  int Chosen() const;
  // Remember the choice for this kind of file.
  bool Always() const;

private:
  QComboBox* comboBox1_;
  QCheckBox* checkBox1_;
};

}  // namespace mirvanel
