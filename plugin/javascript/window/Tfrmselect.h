// window.select: one item of a fixed list (message 2033).
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;

namespace mirvanel::zentrava {

class Tfrmselect : public QDialog {
  Q_OBJECT
public:
  // width 0 keeps the window's own width.
  Tfrmselect(const QString& caption, const QString& label, const QStringList& items, int index, int width,
             QWidget* parent = nullptr);
  int SelectedIndex() const;

private:
  QComboBox* ComboBox1_;
};

}  // namespace mirvanel::zentrava
