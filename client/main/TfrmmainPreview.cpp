// The seed server's menu (the preview commands come with the preview).
#include <QMetaObject>

#include "client/dialogs/MessageBoxes.h"
#include "client/main/Tfrmmain.h"
#include "engine/MimeTable.h"
#include "engine/TSimpleConfig.h"
#include "engine/TTCPHttpDaemon.h"
#include "platform/qt/QtMessageTarget.h"

namespace mirvanel {

void Tfrmmain::BuildMimeTableOnce() { BuildMimeTable(); }

bool Tfrmmain::SeedServerRunning() const { return seedServer_ && !seedServer_->Finished(); }

void Tfrmmain::StartSeedServer() {
  if (SeedServerRunning()) return;
  if (seedServer_) seedServer_->Wait();  // a finished one: its thread is done
  const int port = settings_.c_serverenableuserport ? int(settings_.c_serveruserport) : 0;
  seedServer_ = std::make_unique<TTCPHttpDaemon>(target_.get(), port, settings_);
  TTCPHttpDaemon* server = seedServer_.get();
  // Runs on the server's thread as its last act; the window lets it go on its own.
  seedServer_->SetOnFinished([this, server] {
    QMetaObject::invokeMethod(
        this,
        [this, server] {
          if (seedServer_.get() != server) return;
          seedServer_->Wait();
          seedServer_.reset();
        },
        Qt::QueuedConnection);
  });
  seedServer_->Start();
}

void Tfrmmain::StopSeedServer() {
  if (seedServer_) seedServer_->Terminate();
}

void Tfrmmain::TBItem15Click() {
  MessageBoxes::Information(this, QStringLiteral("업로드된 파일을 바로보기 또는 미리보기 할수 있도록 해주는 작은 "
                                                 "전송서버입니다.\r\n파일이 분할되어 있더라도 한개의 파일로 에뮬레이터 "
                                                 "해주는 기능을 가지고 있으며\r\n기본적인 캐쉬를 지원합니다."));
}

void Tfrmmain::TBItem17Click() { StartSeedServer(); }
void Tfrmmain::TBItem16Click() { StopSeedServer(); }

void Tfrmmain::PreviewSelected() { NotYet(); }
int Tfrmmain::SelectAndPreview(const QString&, int) { return 1; }
int Tfrmmain::PreviewNext(const QString&) { return 1; }
int Tfrmmain::ShowPreviewPlugin(const QString&, bool) { return 1; }

}  // namespace mirvanel
