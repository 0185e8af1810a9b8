// The about box: the program's icon, title, version and a short description.
#pragma once

#include <QDialog>

namespace mirvanel {

class Tfrminfo : public QDialog {
  Q_OBJECT
public:
  explicit Tfrminfo(QWidget* parent = nullptr);
};

}  // namespace mirvanel
