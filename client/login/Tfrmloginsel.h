// Which of the account's blogs to log in to, when the blog lists several and
// none lies at the API address.
#pragma once

#include <string>
#include <vector>

#include <QDialog>

class QComboBox;

namespace mirvanel {

class Tfrmloginsel : public QDialog {
  Q_OBJECT
public:
  Tfrmloginsel(const std::vector<std::string>& urls, QWidget* parent = nullptr);

  // Shows the choice modally: the chosen index, or the number of entries
  // (no index at all) when it is closed any other way.
  static int Choose(const std::vector<std::string>& urls, QWidget* parent);

private:
  QComboBox* ComboBox1;
};

}  // namespace mirvanel
