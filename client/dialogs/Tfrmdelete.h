// The folder delete warning: OK only once the user has agreed.
#pragma once

#include <QDialog>

class QLabel;

namespace mirvanel {

class Tfrmdelete : public QDialog {
  Q_OBJECT
public:
  explicit Tfrmdelete(QWidget* parent = nullptr);

  // The bold line naming the folder.
  void SetTitle(const QString& text);

private:
  QLabel* label2_;
};

}  // namespace mirvanel
