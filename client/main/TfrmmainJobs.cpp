// The single job (delete, move, catalogue rebuild, seed writing): one at a
// time, its progress dialog, and the messages it sends.
#include <QGuiApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include "client/dialogs/Tfrmtrans.h"
#include "client/main/Tfrmmain.h"
#include "client/widgets/Tadvlistview2.h"
#include "client/widgets/WindowManagerAnswer.h"
#include "client/transfer/NoticeSound.h"
#include "common/WindowMessages.h"
#include "engine/TSimpleConfig.h"
#include "engine/Tdeletepost.h"
#include "engine/Tmovepost.h"
#include "engine/Tsyncpost.h"
#include "engine/Ttistory.h"
#include "engine/Ttransbase.h"
#include "platform/Folders.h"
#include "platform/qt/QtMessageTarget.h"
#include "platform/audio/AudioLibraryLoader.h"

namespace mirvanel {

LResult Tfrmmain::HandleJobMessage(unsigned message, WParam wParam, LParam lParam) {
  switch (message) {
    case kMsgStatusText:
      LogToProgress(QString::fromUtf8(reinterpret_cast<const char*>(lParam)), 0);
      return 0;
    case kMsgDeleteDone:
      DeleteDone(reinterpret_cast<Ttransbase*>(wParam));
      return 0;
    case kMsgMoveDone:
      MoveDone(reinterpret_cast<Ttransbase*>(wParam));
      return 0;
    case kMsgRebuildDone:
      RebuildDone(reinterpret_cast<Ttransbase*>(wParam));
      return 0;
    case kMsgSeedWritten:
      SeedWritten(reinterpret_cast<Ttransbase*>(wParam));
      return 0;
    default:
      return 0;
  }
}

bool Tfrmmain::RunSingleJob(std::unique_ptr<Ttransbase> job) {
  if (singleJob_ || released_) return false;
  singleJob_ = std::move(job);
  Ttransbase* raw = singleJob_.get();
  raw->SetTarget(target_);
  raw->SetSettings(&settings_);
  // Runs on the job's thread as it ends; the window takes over on its own.
  raw->SetOnFinished([this, raw](Ttransbase*) {
    QMetaObject::invokeMethod(
        this,
        [this, raw] {
          if (singleJob_.get() == raw) JobTerminated();
        },
        Qt::QueuedConnection);
  });
  raw->Start();
  ShowJobDialog(true);
  return true;
}

void Tfrmmain::ShowJobDialog(bool show) {
  if (!show) {
    timer1_->stop();
    jobDialogAnswer_->WhenAnswered([this] { CloseJobDialog(); });
    return;
  }
  jobDialogAnswer_->Cancel();
  // Delete and move change the catalogue file by file, each change committed
  // as its blog answer arrives, so no transaction spans the job.
  Ttransbase* job = singleJob_.get();
  progress_->Label1()->clear();
  progress_->Label2()->clear();
  progress_->Button1()->setText(QStringLiteral("취소하기"));
  progress_->Clear();
  progress_->SetJob(job);
  timer1_->start();
  // A job over within moments shows no dialog. Keys pressed meanwhile wait,
  // as they would for the dialog.
  QEventLoop quick;
  quickJobWait_ = &quick;
  QTimer::singleShot(kJobDialogDelayMs, &quick, [&quick] { quick.exit(kJobStillRunning); });
  const int end = quick.exec(QEventLoop::ExcludeUserInputEvents);
  quickJobWait_ = nullptr;
  if (released_ || end == kJobEndedWell) return;
  progress_->exec();
}

void Tfrmmain::CloseJobDialog() {
  if (released_) return;
  // Asked as the dialog goes: a user who went to another program meanwhile
  // keeps the keys there.
  const bool userHere = QGuiApplication::applicationState() == Qt::ApplicationActive;
  progress_->hide();
  QWidget* list = files_->CurrentView();
  list->setFocus();
  savedFocus_ = list;
  // The window manager usually hands the keys back by itself; this asks it,
  // for one that hands them elsewhere.
  if (userHere && QGuiApplication::focusWindow() != windowHandle() && isVisible() && !isMinimized()) activateWindow();
}

void Tfrmmain::Timer1Timer() {
  Ttransbase* job = singleJob_.get();
  if (!job) return;
  const TtransrecData record = job->Record().Snapshot();
  progress_->ProgressBar1()->setMaximum(record.total);
  progress_->ProgressBar1()->setValue(record.current);
  progress_->Label1()->setText(QFileInfo(QString::fromStdString(record.itemText)).fileName());
  if (dynamic_cast<Tsyncpost*>(job))
    progress_->Label2()->setText(QStringLiteral("진행 %1/전체 %2").arg(record.current).arg(record.total));
}

void Tfrmmain::JobTerminated() {
  progress_->Button1()->setText(QStringLiteral("닫기"));
  if (progress_->isVisible()) progress_->Button1()->setFocus();
  Timer1Timer();
  timer1_->stop();
  singleJob_->Join();
  const bool failed = singleJob_->ErrorCount() != 0;
  progress_->SetJob(nullptr);
  if (!failed) {
    ShowJobDialog(false);
  } else if (settings_.c_enablesound) {
    const std::string alert = ProgramFolder() + "/sound/alert.wav";
    if (QFileInfo::exists(QString::fromStdString(alert))) {
      if (!alertSound_)
        alertSound_ = std::make_unique<NoticeSound>(ProgramFolder() + "/plugin/" + kAudioLibraryFileName);
      alertSound_->Play(alert);
    }
  }
  if (tistory_) tistory_->SetTransaction(false);
  singleJob_.reset();
  if (quickJobWait_) quickJobWait_->exit(failed ? kJobEndedWithErrors : kJobEndedWell);
}

void Tfrmmain::LogToProgress(const QString& text, int kind) { progress_->AddLine(kind, text); }

}  // namespace mirvanel
