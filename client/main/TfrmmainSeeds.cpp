// Seed commands, and the text a later program start hands over.
#include <QApplication>
#include <QFile>
#include <QTimer>

#include "client/dialogs/MessageBoxes.h"
#include "client/main/TOnceInstance.h"
#include "client/main/Tfrmmain.h"
#include "engine/TSimpleConfig.h"
#include "platform/Folders.h"

namespace mirvanel {

namespace {
// How often a handed-over seed looks again whether the modal dialog has gone.
constexpr int kModalPollMs = 200;
}  // namespace

void Tfrmmain::ReceiveSecondStart(const QByteArray& text) {
  if (isMinimized() || isHidden()) showNormal();
  raise();
  activateWindow();
  forwardedArgument_ = TOnceInstance::Trimmed(text);
  if (forwardedArgument_.isEmpty()) return;
  // Opened from the event loop once no modal dialog is open, so the other
  // start never waits on us.
  QTimer::singleShot(0, this, &Tfrmmain::OpenForwardedWhenFree);
}

void Tfrmmain::OpenForwardedWhenFree() {
  if (QApplication::activeModalWidget()) {
    QTimer::singleShot(kModalPollMs, this, &Tfrmmain::OpenForwardedWhenFree);
    return;
  }
  const QByteArray text = forwardedArgument_;
  forwardedArgument_.clear();  // two quick starts open the latest text once
  OpenSeedArgument(text);
}

void Tfrmmain::OpenSeedArgument(const QByteArray& text) {
  const QByteArray seed = TOnceInstance::Trimmed(text);
  if (!seed.isEmpty()) OpenSeed(seed);
}

void Tfrmmain::OpenSeed(const QByteArray&) { NotYet(); }

// The seed file's result comes with the seed-writing command.
void Tfrmmain::SeedWritten(Ttransbase*) {}

void Tfrmmain::TBItem13Click() {
  MessageBoxes::Information(
      this, QStringLiteral(
                "알맹이는 분할되거나 또는 그냥 단일한 파일들의\r\n\r\n각종 정보와 다운로드 가능 주소를 묶음으로 만들어 "
                "놓은 파일형식 입니다.\r\n\r\n알맹이파일 안에는 여러개의 다운가능한 파일들이 들어갈수 있으며\r\n\r\n"
                "누구라도 이 알맹이파일 정보로 다운로드를 받을수 있습니다.\r\n\r\n알맹이파일안에는 파일이름,크기,주소외에 "
                "어떠한 블로그정보도 포함되지 않습니다.\r\n\r\n배포파일안의 \"알맹이데모.mirvanel\" 파일을 확인해주세요."));
}

void Tfrmmain::TBItem12Click() { NotYet(); }
void Tfrmmain::TBItem18Click() { NotYet(); }

void Tfrmmain::TBItem19Click() { OpenSeedArgument(QByteArray::fromStdString(settings_.c_lastseedfile.get())); }

void Tfrmmain::TBItem20Click() {
  const QString demo = QString::fromStdString(ProgramFolder()) + QStringLiteral("/알맹이데모.mirvanel");
  if (!QFile::exists(demo)) {
    MessageBoxes::Error(this, QStringLiteral("알맹이데모 파일이 없습니다."));
    return;
  }
  OpenSeedArgument(QFile::encodeName(demo));
}

}  // namespace mirvanel
