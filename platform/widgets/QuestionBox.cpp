/*
 * Shows a modal Yes/No question with the program's own button texts, where Y and N work without
 * Alt, and reports whether Yes was pressed.
 */
#include "platform/widgets/QuestionBox.h"

#include <QAbstractButton>
#include <QMessageBox>

#include "platform/qt/AnswerTexts.h"
#include "platform/widgets/MessageBoxTitle.h"
#include "platform/widgets/PlainMnemonicKeys.h"

namespace mirvanel {

bool AskYesNo(QWidget* parent, const QString& title, const QString& text, DefaultAnswer defaultAnswer) {
  QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, parent);
  box.button(QMessageBox::Yes)->setText(QString::fromUtf8(kYesAnswerText));
  box.button(QMessageBox::No)->setText(QString::fromUtf8(kNoAnswerText));
  box.setDefaultButton(defaultAnswer == DefaultAnswer::Yes ? QMessageBox::Yes : QMessageBox::No);
  box.setEscapeButton(QMessageBox::No);
  UsePlainMnemonicKeys(&box);
  KeepTitleWhole(&box);
  box.exec();
  // Escape and closing the box both give the No button, so anything but a click on Yes yields
  // false.
  return box.clickedButton() == box.button(QMessageBox::Yes);
}

}  // namespace mirvanel
