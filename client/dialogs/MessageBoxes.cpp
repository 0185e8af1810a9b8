/*
 * Shows error, information, warning and yes/no boxes titled with the program title unless a
 * caption is given. When a responder is set, every box goes to it instead and nothing is shown;
 * Question then returns the responder's answer.
 */
#include "client/dialogs/MessageBoxes.h"

#include <QMessageBox>

#include "platform/qt/ProgramTitle.h"
#include "platform/widgets/MessageBoxTitle.h"

namespace mirvanel {

namespace {

// A function-local static gives one responder for the whole process, empty until SetResponder is
// called.
MessageBoxes::Responder& CurrentResponder() {
  static MessageBoxes::Responder responder;
  return responder;
}

// An empty caption is the program's title.
QString Caption(const QString& caption) { return caption.isEmpty() ? QString::fromUtf8(kProgramTitle) : caption; }

}  // namespace

// Passing an empty function brings the real boxes back.
void MessageBoxes::SetResponder(Responder responder) { CurrentResponder() = std::move(responder); }

void MessageBoxes::Error(QWidget* parent, const QString& text) { Show(parent, Kind::Error, text); }

void MessageBoxes::Information(QWidget* parent, const QString& text, const QString& caption) {
  Show(parent, Kind::Information, text, caption);
}

void MessageBoxes::Warning(QWidget* parent, const QString& text) { Show(parent, Kind::Warning, text); }

bool MessageBoxes::Question(QWidget* parent, const QString& text, DefaultAnswer defaultAnswer,
                            const QString& caption) {
  // The responder's bool is the answer to a question; Show discards it for the other kinds.
  if (const auto& responder = CurrentResponder()) return responder(Kind::Question, text);
  return AskYesNo(parent, Caption(caption), text, defaultAnswer);
}

void MessageBoxes::Show(QWidget* parent, Kind kind, const QString& text, const QString& caption) {
  if (const auto& responder = CurrentResponder()) {
    responder(kind, text);
    return;
  }
  // The array is indexed by static_cast<int>(kind), so its order must match the values of Kind's
  // enumerators.
  static constexpr QMessageBox::Icon kIcons[] = {QMessageBox::Critical, QMessageBox::Information,
                                                 QMessageBox::Question, QMessageBox::Warning};
  QMessageBox box(kIcons[static_cast<int>(kind)], Caption(caption), text, QMessageBox::NoButton, parent);
  // Each non-question box has a single "확인" button and no other.
  box.addButton(QString::fromUtf8("확인"), QMessageBox::AcceptRole);
  KeepTitleWhole(&box);
  box.exec();
}

}  // namespace mirvanel
