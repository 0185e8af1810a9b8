// Closing: the question, the layout saved, and everything released in an
// order that never leaves a thread using what is gone: message targets first,
// then every job and the seed server cancelled and joined, only then the
// plug-ins and, after them, the account object whose services they may hold.
#include <dirent.h>
#include <unistd.h>

#include <QCloseEvent>
#include <QEventLoop>
#include <QSplitter>
#include <QTimer>

#include "client/browser/Tframewb.h"
#include "client/dialogs/MessageBoxes.h"
#include "client/dialogs/Tfrmtrans.h"
#include "client/main/MainFiles.h"
#include "client/main/SeedLoader.h"
#include "client/login/BackgroundCall.h"
#include "client/main/Tfrmmain.h"
#include "client/widgets/TTrayIcon.h"
#include "client/widgets/Tballoon.h"
#include "engine/TPluginManager.h"
#include "engine/TSimpleConfig.h"
#include "engine/TTCPHttpDaemon.h"
#include "engine/Ttistory.h"
#include "engine/Ttransbase.h"
#include "engine/Tupdate.h"
#include "platform/Folders.h"
#include "platform/qt/QtMessageTarget.h"

namespace mirvanel {

void Tfrmmain::closeEvent(QCloseEvent* event) {
  if (released_) {
    event->accept();
    return;
  }
  if (PluginHostWaiting()) {
    event->ignore();
    return;
  }
  if (!CloseQuery()) {
    event->ignore();
    return;
  }
  SaveLayout();
  if (tray_) tray_->SetVisible(false);
  ReleaseEverything();
  event->accept();
}

bool Tfrmmain::CloseQuery() {
  if (!closingForUpdate_ && !TransfersCanClose()) {
    MessageBoxes::Error(this, QStringLiteral("업로드중입니다.. 종료전 업로드를 먼저 중지하여 주세요."));
    return false;
  }
  if (closingForUpdate_ || !settings_.c_closeprompt) return true;
  return MessageBoxes::Question(this, QStringLiteral("미르바넬(mirvanel) 프로그램을 종료 하시겠습니까?"),
                                DefaultAnswer::Yes);
}

void Tfrmmain::SaveLayout() {
  settings_.folders_width = treeSplitter_->sizes().value(0, settings_.folders_width);
  if (transferView_) settings_.c_transheight = transferView_->height();
  if (framewb_ && framewb_->isVisible()) settings_.framewb_height = framewb_->height();
  if (framefolder_) SaveFolderFrame();
  TSimpleConfig::WindowState window;
  window.show = isMaximized()   ? TSimpleConfig::WindowState::Show::Maximized
                : isMinimized() ? TSimpleConfig::WindowState::Show::Minimized
                                : TSimpleConfig::WindowState::Show::Normal;
  const QRect normal = normalGeometry();
  // The frame's position, as the start places it (only a normal window's is kept).
  window.left = pos().x();
  window.top = pos().y();
  window.width = normal.width();
  window.height = normal.height();
  // A config.ini we could not read holds the user's settings; defaults must not replace it.
  if (!configUnreadable_) settings_.Save(configPath_, window);
}

void Tfrmmain::ReleaseEverything() {
  if (released_) return;
  released_ = true;
  loadtimer_->stop();
  timer1_->stop();
  if (target_) target_->close();
  // A plug-in's thread may wait in the balloon service; its plug-in joins it.
  if (balloon_) balloon_->Close();
  StopUpdateCheck();
  ReleaseTransferView();
  seedLoader_.reset();  // aborts a seed arriving from the web and joins its reader
  ReleasePreview();
  if (singleJob_) {
    singleJob_->Cancel(false);
    singleJob_->Join();
  }
  if (progress_) {
    progress_->SetJob(nullptr);
    progress_->hide();  // ends a job dialog's modal loop
  }
  if (quickJobWait_) quickJobWait_->exit(kJobStillRunning);  // no dialog after the close
  if (seedServer_) seedServer_->Wait();
  seedServer_.reset();
  singleJob_.reset();
  // A folder call on its worker ends at once, then is joined.
  if (folderCall_ && folderCall_->Running() && tistory_) tistory_->AbortRequest();
  folderCall_.reset();
  ReleaseOpenedSeed();
  ReleasePlugins();
  tistory_.reset();
  plugins_.reset();
  if (balloon_) balloon_->Release();
  balloon_ = nullptr;
  if (!recentUnreadable_) SaveLines(DataFolder() + "/recent.dat", recent_);
  EmptySeedCache();
}

}  // namespace mirvanel
