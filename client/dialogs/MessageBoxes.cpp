#include "client/dialogs/MessageBoxes.h"

#include <QMessageBox>
#include <QPushButton>

#include "platform/qt/ProgramTitle.h"
#include "platform/widgets/MessageBoxTitle.h"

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
  static constexpr QMessageBox::Icon kIcons[] = {QMessageBox::Critical, QMessageBox::Information,
                                                 QMessageBox::Question, QMessageBox::Warning};
  QMessageBox box(kIcons[static_cast<int>(kind)], QString::fromUtf8(kProgramTitle), text, QMessageBox::NoButton,
                  parent);
  if (kind != Kind::Question) {
    box.addButton(QString::fromUtf8("확인"), QMessageBox::AcceptRole);
    KeepTitleWhole(&box);
    box.exec();
    return false;
  }
  QPushButton* yes = box.addButton(QString::fromUtf8("예"), QMessageBox::YesRole);
  QPushButton* no = box.addButton(QString::fromUtf8("아니오"), QMessageBox::NoRole);
  box.setDefaultButton(defaultYes ? yes : no);
  // Closing the box answers No.
  box.setEscapeButton(no);
  KeepTitleWhole(&box);
  box.exec();
  return box.clickedButton() == yes;
}

}  // namespace mirvanel
