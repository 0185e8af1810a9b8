#include "plugin/media/windows/PromptSeam.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace mirvanel::fennimo {

void QtPrompts::ShowError(QWidget* owner, const QString& text) {
  QMessageBox box(QMessageBox::Critical, QString(), text, QMessageBox::Ok, owner);
  box.exec();
}

void QtPrompts::ShowInformation(QWidget* owner, const QString& text) {
  QMessageBox box(QMessageBox::Information, QString(), text, QMessageBox::Ok, owner);
  box.exec();
}

QString QtPrompts::ChooseProgram(QWidget* owner, const QString& folder) {
  // Programs here carry no extension: the dialog lists every file and only
  // an executable one is taken.
  QFileDialog dialog(owner, QString(), folder);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilter("실행파일(*)");
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  QString path = dialog.selectedFiles().first();
  QFileInfo info(path);
  return info.isFile() && info.isExecutable() ? path : QString();
}

}  // namespace mirvanel::fennimo
