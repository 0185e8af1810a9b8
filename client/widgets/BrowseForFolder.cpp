#include "client/widgets/BrowseForFolder.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

namespace mirvanel {

bool BrowseForFolder(QWidget* owner, const QString& caption, const QString& root, std::string& path, bool,
                     bool includeFiles, bool newFolderButton) {
  if (path.empty() || !QFileInfo(QFile::decodeName(QByteArray::fromStdString(path))).isDir()) path.clear();
  QFileDialog dialog(owner, caption);
  dialog.setObjectName("BrowseForFolder");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOption(QFileDialog::ShowDirsOnly, !includeFiles);
  dialog.setOption(QFileDialog::ReadOnly, !newFolderButton);
  dialog.setDirectory(!root.isEmpty() && QFileInfo(root).isDir() ? root : QDir::homePath());
  if (!path.empty()) BrowseCallbackProc(&dialog, QFile::decodeName(QByteArray::fromStdString(path)));
  if (dialog.exec() != QDialog::Accepted) return false;
  const QStringList chosen = dialog.selectedFiles();
  if (chosen.isEmpty()) return false;
  path = QFile::encodeName(chosen.first()).toStdString();
  return true;
}

void BrowseCallbackProc(QFileDialog* dialog, const QString& path) {
  // Opened inside the folder, OK at once chooses the folder itself; a name
  // selected in its parent would stay behind when the user moves on.
  dialog->setDirectory(path);
}

}  // namespace mirvanel
