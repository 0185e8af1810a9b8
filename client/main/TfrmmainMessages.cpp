// The messages workers and the window itself send, and the application-level
// handlers: minimise to tray, focus kept across deactivation, the idle
// refresh of the information bar.
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QTreeWidget>
#include <QWindowStateChangeEvent>

#include "client/dialogs/MessageBoxes.h"
#include "client/main/InfoBarText.h"
#include "client/login/Tfrmlogin.h"
#include "client/host/PluginCall.h"
#include "client/main/Tfrmmain.h"
#include "common/WindowMessages.h"
#include "engine/DebugLog.h"
#include "engine/TSimpleConfig.h"
#include "engine/Ttistory.h"

namespace mirvanel {

namespace {
constexpr int kIdleRefreshMs = 250;
constexpr int kCloseRetryMs = 20;
}  // namespace

LResult Tfrmmain::HandleMessage(unsigned message, WParam wParam, LParam lParam) {
  switch (message) {
    case kMsgCloseForUpdate:
      // A login running meanwhile is stopped and joined by its dialog first.
      if (login_) login_->Shutdown();
      // After the sender is released: closing joins the threads, the sender's among them.
      QTimer::singleShot(0, this, &Tfrmmain::CloseWithoutQuestions);
      return 0;
    case kMsgRawLog:
      WriteDebugLog(reinterpret_cast<const char*>(wParam), reinterpret_cast<const char*>(lParam));
      return 0;
    case kMsgBalloon:
      ShowInfoBalloon(QString::fromUtf8(reinterpret_cast<const char*>(wParam)), static_cast<int>(lParam & 0xff));
      return 0;
    case kMsgSeedServerPort:
      if (wParam == 0)
        MessageBoxes::Error(this, QStringLiteral("알맹이서버를 실행할수 없습니다. \r\n할당할 포트가 없습니다."));
      return 0;
    default:
      return HandleJobMessage(message, wParam, lParam);
  }
}

void Tfrmmain::CloseWithoutQuestions() {
  closingForUpdate_ = true;
  // Inside a worker's message (its box open), closing would join the worker
  // that waits for this very handler: end the box, close once it returned.
  // The same inside a plug-in's call: its modal window goes first, and the
  // plug-in is released only after its call has returned.
  if (MessageQueueTarget::HandlingOnThisThread() || PluginCallsUnderWay() > 0) {
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    QTimer::singleShot(kCloseRetryMs, this, &Tfrmmain::CloseWithoutQuestions);
    return;
  }
  close();
}

void Tfrmmain::InstallApplicationHandlers() {
  // Qt already sends the wheel to the widget under the cursor, not to the
  // focused one, so only the idle refresh and the focus need handlers.
  auto* idle = new QTimer(this);
  idle->setObjectName("idletimer");
  connect(idle, &QTimer::timeout, this, &Tfrmmain::RefreshInfoBar);
  idle->start(kIdleRefreshMs);
  RefreshInfoBar();
}

void Tfrmmain::RefreshInfoBar() {
  InfoBarState state;
  state.mode = static_cast<int>(listMode_);
  state.loggedIn = tistory_ && !tistory_->BlogId().empty();
  state.folderPath = SelectedFolderPath();
  state.itemCount = FileCount();
  state.splitMegabytes = tistory_ ? tistory_->SplitSize() : 0;
  state.keyword = QString::fromStdString(settings_.c_lastkeyword.get());
  const InfoBarLine line = InfoBarText(state);
  infoLabel_->setText(line.text);
  QPalette p = infoLabel_->palette();
  p.setColor(QPalette::WindowText, line.color);
  infoLabel_->setPalette(p);
  Command("TBItem32")->setEnabled(CanUpload());
}

void Tfrmmain::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() == QEvent::ActivationChange) {
    if (!isActiveWindow()) {
      savedFocus_ = focusWidget();
    } else {
      QTimer::singleShot(0, this, [this] {
        if (savedFocus_) savedFocus_->setFocus();
      });
    }
  } else if (event->type() == QEvent::WindowStateChange && isMinimized() && settings_.c_minimizetotray && HasTray()) {
    // The tray icon brings it back; hidden, it leaves the task bar.
    QTimer::singleShot(0, this, [this] { hide(); });
  }
}

}  // namespace mirvanel
