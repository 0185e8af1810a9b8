// The new name of a stored file, and whether its time is kept.
#pragma once

#include <QDialog>

#include "engine/TSimpleConfig.h"

class QCheckBox;
class QLineEdit;

namespace mirvanel {

class Tfrmrename : public QDialog {
  Q_OBJECT
public:
  explicit Tfrmrename(TSimpleConfig& settings, QWidget* parent = nullptr);

  void SetName(const QString& name);
  QString Name() const;

  // OK: an empty name keeps the dialog open and stores nothing.
  void BitBtn1Click();

private:
  TSimpleConfig& settings_;
  QLineEdit* edit1_;
  QCheckBox* checkBox1_;
};

}  // namespace mirvanel
