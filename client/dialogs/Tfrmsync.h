// The catalogue rebuild choice: a guide, then the source (the blog's API or
// the host's export file) and the export's two address templates.
#pragma once

#include <QDialog>

#include "engine/TSimpleConfig.h"

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace mirvanel {

class Tfrmsync : public QDialog {
  Q_OBJECT
public:
  explicit Tfrmsync(TSimpleConfig& settings, QWidget* parent = nullptr);

  // After OK: the export method was chosen, with these templates.
  bool UseExport() const;
  QString ExportAddress() const;
  QString PostIdTemplate() const;

  void ComboBox1Change();
  void Button1Click();
  void BitBtn1Click();

private:
  QWidget* GuidePage();
  QWidget* SettingsPage();

  TSimpleConfig& settings_;
  QTabWidget* pageControl1_;
  QRadioButton* radioButton1_;
  QRadioButton* radioButton2_;
  QGroupBox* groupBox1_;
  QComboBox* comboBox1_;
  QLineEdit* edit1_;
  QLineEdit* edit2_;
  QPushButton* button1_;
};

}  // namespace mirvanel
