// Transfer commands and the transfer view at the bottom of the window.
#include <QSplitter>

#include "client/main/Tfrmmain.h"
#include "client/transfer/Tframetrans.h"
#include "client/widgets/TTrayIcon.h"
#include "engine/TSimpleConfig.h"

namespace mirvanel {

void Tfrmmain::TBItem32Click() { NotYet(); }
void Tfrmmain::TBItem4Click() { NotYet(); }

void Tfrmmain::DockTransferView() {
  transfers_ = new Tframetrans(settings_);
  transfers_->setObjectName("frametrans");
  transfers_->SetBalloon([this](const QString& title, const QString& text, int icon, int seconds) {
    if (tray_) tray_->ShowBalloon(title, text, seconds, icon);
  });
  transfers_->SetHeaderStyle(settings_.c_transheaderstyle);
  panelSplitter_->addWidget(transfers_);
  panelSplitter_->setStretchFactor(0, 1);
  panelSplitter_->setSizes({std::max(1, height() - int(settings_.c_transheight)), int(settings_.c_transheight)});
  transferView_ = transfers_;
}

// The view's destructor closes its target, then cancels and joins every transfer.
void Tfrmmain::ReleaseTransferView() {
  delete transfers_;
  transfers_ = nullptr;
  transferView_ = nullptr;
}

bool Tfrmmain::TransfersCanClose() const { return !transfers_ || transfers_->CanClose(); }

// The results of the single jobs come with the delete, move and rebuild commands.
void Tfrmmain::DeleteDone(Ttransbase*) {}
void Tfrmmain::MoveDone(Ttransbase*) {}
void Tfrmmain::RebuildDone(Ttransbase*) {}

void Tfrmmain::DownloadToFolder(const QByteArray&) { NotYet(); }
void Tfrmmain::InstallDrops() {}
void Tfrmmain::N36Click() { NotYet(); }
void Tfrmmain::N2Click() { NotYet(); }
void Tfrmmain::N24Click() { NotYet(); }
void Tfrmmain::N28Click() { NotYet(); }
void Tfrmmain::N29Click() { NotYet(); }
void Tfrmmain::N3Click() { NotYet(); }
void Tfrmmain::N12Click() { NotYet(); }
void Tfrmmain::N11Click() { NotYet(); }
void Tfrmmain::N35Click() { NotYet(); }
void Tfrmmain::UploadLocalSelection(const std::vector<QByteArray>&) { NotYet(); }

}  // namespace mirvanel
