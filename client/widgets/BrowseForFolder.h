// The folder chooser of the download, storage-place and options commands.
#pragma once

#include <string>

#include <QString>

class QFileDialog;
class QWidget;

namespace mirvanel {

// Asks for a folder, starting at path when it is an existing folder, else at
// root (or the home folder). path is cleared first when it is not an existing
// folder; on a choice it takes the chosen folder and the result is true.
// includeFiles lists files beside the folders; without newFolderButton the
// dialog cannot make folders. The dialog always has its name box (editBox is
// kept for its callers).
bool BrowseForFolder(QWidget* owner, const QString& caption, const QString& root, std::string& path, bool editBox,
                     bool includeFiles, bool newFolderButton);

// Called once the dialog is made: opens it at path, so OK chooses path.
void BrowseCallbackProc(QFileDialog* dialog, const QString& path);

}  // namespace mirvanel
