/*
 * Shows the login family's error, information and yes/no boxes, or hands them to the installed
 * Responder instead. Each call checks the responder first and returns its result without a modal
 * loop. With none installed, a QMessageBox titled with the application's display name is shown.
 */
#include "client/login/LoginBoxes.h"

#include <QApplication>
#include <QMessageBox>

namespace mirvanel {
namespace {

// Function-local static: built on first use and shared by every call.
LoginBoxes::Responder& CurrentResponder() {
  static LoginBoxes::Responder responder;
  return responder;
}

}  // namespace

void LoginBoxes::SetResponder(Responder responder) { CurrentResponder() = std::move(responder); }

void LoginBoxes::Error(QWidget* parent, const QString& text) {
  if (const auto& r = CurrentResponder()) {
    r(Kind::Error, text);
    return;
  }
  QMessageBox::critical(parent, QApplication::applicationDisplayName(), text);
}

void LoginBoxes::Information(QWidget* parent, const QString& text) {
  if (const auto& r = CurrentResponder()) {
    r(Kind::Information, text);
    return;
  }
  QMessageBox::information(parent, QApplication::applicationDisplayName(), text);
}

bool LoginBoxes::Question(QWidget* parent, const QString& text) {
  // The responder's answer is returned as the user's. The real box starts on No.
  if (const auto& r = CurrentResponder()) return r(Kind::Question, text);
  return QMessageBox::question(parent, QApplication::applicationDisplayName(), text,
                               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

}  // namespace mirvanel
