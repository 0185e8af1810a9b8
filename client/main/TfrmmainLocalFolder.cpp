// The local folder frame at the bottom of the window.
#include <QAction>
#include <QSplitter>

#include "client/dialogs/MessageBoxes.h"
#include "client/localfolder/Tframefolder.h"
#include "client/main/Tfrmmain.h"
#include "engine/TSimpleConfig.h"
#include "platform/Folders.h"
#include "shellbrowser/TJamShellList.h"
#include "shellbrowser/TJamShellTree.h"

namespace mirvanel {

// Does nothing while the frame is already shown. Otherwise it builds the frame, opens the last
// folder in it, and then asks about start-up. Only a yes sets c_shellvisible; a no leaves the
// setting as it was, so the answer can turn the option on but never off.
void Tfrmmain::N27Click() {
  if (framefolder_) return;
  ShowFolderFrame(true);
  OpenFolderFrameFolder();
  if (MessageBoxes::Question(this, QStringLiteral("프로그램 시작시 자동으로 탐색폴더를 여시겠습니까?"),
                             DefaultAnswer::No, QStringLiteral("확인")))
    settings_.c_shellvisible = true;
}

// Hiding deletes the frame and clears the pointer. Showing builds it only when none exists, so a
// second show keeps the first frame. In both branches, N27 ends up enabled exactly when no frame
// is shown.
void Tfrmmain::ShowFolderFrame(bool show) {
  if (!show) {
    delete framefolder_;
    framefolder_ = nullptr;
  } else if (!framefolder_) {
    framefolder_ = new Tframefolder;
    framefolder_->CanUpload = [this] { return CanUpload(); };
    framefolder_->UploadLocalSelection = [this](const std::vector<QByteArray>& paths) { UploadLocalSelection(paths); };
    framefolder_->DownloadToFolder = [this](const QByteArray& folder) { DownloadToFolder(folder); };
    framefolder_->StoredFiles = findChild<QWidget*>("files");
    // The lambda checks framefolder_ on each call. After the frame is deleted it returns an empty
    // path instead of reading a freed frame.
    SetLocalFramePath([this] {
      return framefolder_ ? QByteArray::fromStdString(framefolder_->JamShellList1()->PathBytes()) : QByteArray();
    });
    mainSplitter_->addWidget(framefolder_);
    mainSplitter_->setStretchFactor(0, 1);
    const int height = settings_.c_shellheight;
    int total = 0;
    for (int size : mainSplitter_->sizes()) total += size;
    if (total <= 0) total = mainSplitter_->height();
    // Splits the current splitter height between the two panes. Example: sizes summing to 600 with
    // c_shellheight 200 give {400, 200}; a stored height of 700 gives {1, 700}, keeping the upper
    // pane at least one pixel. A splitter that is not laid out yet reports a sum of 0, so its own
    // height() is used instead.
    mainSplitter_->setSizes({std::max(1, total - height), height});
  }
  if (QAction* n27 = Command("N27")) n27->setEnabled(!framefolder_);
}

void Tfrmmain::OpenFolderFrameFolder() {
  if (!framefolder_) return;
  framefolder_->LinkShell();
  framefolder_->ShowFolder(settings_.c_lastshellfolder.get());
}

void Tfrmmain::SaveFolderFrame() {
  // Reads framefolder_ without a check, so it may only be called while the frame exists.
  settings_.c_shellheight = framefolder_->height();
  settings_.c_shellwidth = framefolder_->JamShellTree1()->width();
  framefolder_->SaveHistory(DataFolder() + "/folder.dat");
  const std::string folder = framefolder_->JamShellList1()->PathBytes();
  settings_.c_lastshellfolder.set(folder);
}

}  // namespace mirvanel
