#include "client/dialogs/MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>

namespace mirvanel {

namespace {

MessageBoxes::Responder& CurrentResponder() {
  static MessageBoxes::Responder responder;
  return responder;
}

}  // namespace

void MessageBoxes::SetResponder(Responder responder) { CurrentResponder() = std::move(responder); }

void MessageBoxes::Error(QWidget* parent, const QString& text) { Show(parent, Kind::Error, text, false); }

void MessageBoxes::Information(QWidget* parent, const QString& text) { Show(parent, Kind::Information, text, false); }

void MessageBoxes::Warning(QWidget* parent, const QString& text) { Show(parent, Kind::Warning, text, false); }

bool MessageBoxes::Question(QWidget* parent, const QString& text, bool defaultYes) {
  return Show(parent, Kind::Question, text, defaultYes);
}

bool MessageBoxes::Show(QWidget* parent, Kind kind, const QString& text, bool defaultYes) {
  if (const auto& responder = CurrentResponder()) return responder(kind, text);
  const QString title = QApplication::applicationDisplayName();
  switch (kind) {
    case Kind::Error:
      QMessageBox::critical(parent, title, text);
      return false;
    case Kind::Information:
      QMessageBox::information(parent, title, text);
      return false;
    case Kind::Warning:
      QMessageBox::warning(parent, title, text);
      return false;
    case Kind::Question:
      return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No,
                                   defaultYes ? QMessageBox::Yes : QMessageBox::No) == QMessageBox::Yes;
  }
  return false;
}

}  // namespace mirvanel
