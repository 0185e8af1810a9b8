// Logs the main window in to a loopback blog through its own login dialog
// (F1's command), as a user fills it in.
#pragma once

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <string>

#include "client/login/Tfrmlogin.h"
#include "client/main/Tfrmmain.h"

namespace mirvanel::test {

// Returns once the dialog has closed. The dialog is filled in once it is
// shown and ready (when given) says a user could type into it.
inline void LogInThroughDialog(Tfrmmain& window, const std::string& apiUrl, const QString& user = "user",
                               const QString& password = "password",
                               const std::function<bool(const QWidget*)>& ready = {}) {
  bool filled = false;
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, &window, [&] {
    auto* login = window.findChild<Tfrmlogin*>();
    if (filled || !login || !login->isVisible() || (ready && !ready(login))) return;
    filled = true;
    login->findChild<QComboBox*>("ComboBox2")->setEditText(QString::fromStdString(apiUrl));
    login->findChild<QLineEdit*>("Edit3")->setText("127.0.0.1/login");
    login->findChild<QLineEdit*>("Edit1")->setText(user);
    login->findChild<QLineEdit*>("Edit2")->setText(password);
    login->findChild<QPushButton*>("BitBtn1")->click();
  });
  look.start(20);
  window.findChild<QAction*>("TBItem3")->trigger();
}

}  // namespace mirvanel::test
