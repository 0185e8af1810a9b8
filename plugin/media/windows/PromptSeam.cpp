/*
 * QtPrompts answers the prompt seam with Qt message boxes under the program's title and with Qt's
 * own file dialogs, never the native ones. Each file choice returns an empty string on cancel.
 */
#include "plugin/media/windows/PromptSeam.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include "platform/qt/ProgramTitle.h"
#include "platform/widgets/MessageBoxTitle.h"

namespace mirvanel::fennimo {

void QtPrompts::ShowError(QWidget* owner, const QString& text) {
  ShowMessageBox(owner, QMessageBox::Critical, QString::fromUtf8(kProgramTitle), text);
}

void QtPrompts::ShowInformation(QWidget* owner, const QString& text) {
  ShowMessageBox(owner, QMessageBox::Information, QString::fromUtf8(kProgramTitle), text);
}

QString QtPrompts::ChooseProgram(QWidget* owner, const QString& folder) {
  // Programs here carry no extension: the dialog lists every file and only
  // an executable one is taken.
  QFileDialog dialog(owner, QString(), folder);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilter("실행파일(*)");
  // A cancelled dialog and an empty selection both give an empty string.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  QString path = dialog.selectedFiles().first();
  QFileInfo info(path);
  // A directory or a non-executable file also gives an empty string, as if cancelled.
  return info.isFile() && info.isExecutable() ? path : QString();
}

QString QtPrompts::ChooseSaveFile(QWidget* owner, const QString& folder, const QString& name, const QString& filter) {
  // Qt's own dialog, in Korean like the program's, never the desktop's.
  QFileDialog dialog(owner, QString(), folder, filter);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // Pre-fills the suggested name in the folder given.
  dialog.selectFile(name);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

QString QtPrompts::ChooseOpenFile(QWidget* owner, const QString& filter) {
  // Qt returns an empty string when the user cancels.
  return QFileDialog::getOpenFileName(owner, QString(), QString(), filter, nullptr, QFileDialog::DontUseNativeDialog);
}

bool QtPrompts::Confirm(QWidget* owner, const QString& text, DefaultAnswer defaultAnswer) {
  // The default answer is passed through to AskYesNo unchanged.
  return AskYesNo(owner, QString::fromUtf8(kProgramTitle), text, defaultAnswer);
}

}  // namespace mirvanel::fennimo
