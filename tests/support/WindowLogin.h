// Logs the main window in to a loopback blog through its own login dialog
// (F1's command), as a user fills it in.
#pragma once

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <string>

#include "client/login/Tfrmlogin.h"
#include "client/main/Tfrmmain.h"

namespace mirvanel::test {

// Returns once the dialog has closed.
inline void LogInThroughDialog(Tfrmmain& window, const std::string& apiUrl, const QString& user = "user",
                               const QString& password = "password") {
  QTimer::singleShot(0, &window, [&window, apiUrl, user, password] {
    auto* login = window.findChild<Tfrmlogin*>();
    if (!login) return;
    login->findChild<QComboBox*>("ComboBox2")->setEditText(QString::fromStdString(apiUrl));
    login->findChild<QLineEdit*>("Edit3")->setText("127.0.0.1/login");
    login->findChild<QLineEdit*>("Edit1")->setText(user);
    login->findChild<QLineEdit*>("Edit2")->setText(password);
    login->findChild<QPushButton*>("BitBtn1")->click();
  });
  window.findChild<QAction*>("TBItem3")->trigger();
}

}  // namespace mirvanel::test
