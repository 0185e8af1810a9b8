// The jobs' messages to the transfer view. The sending job waits in its
// message until the handler returns, so its record is read safely here.
#include <algorithm>

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <QTreeView>

#include "client/dialogs/MessageBoxes.h"
#include "client/dialogs/Tfrmexist.h"
#include "client/transfer/Tframetrans.h"
#include "client/transfer/TransferRowTexts.h"
#include "client/widgets/BringForward.h"
#include "engine/PartDownload.h"
#include "engine/Tupload.h"

namespace mirvanel {

void Tframetrans::AddLog(const Ttransbase* job, const QString& text, std::uint8_t kind) {
  waitingLog_.push_back({job, text, kind});
  if (logTimer_->isActive()) return;
  // The first line after a quiet spell shows at once, the ones close behind
  // it when the period ends.
  if (!sinceLog_.isValid() || sinceLog_.elapsed() >= kLogPeriodMs) {
    AddWaitingLog();
    return;
  }
  logTimer_->start(static_cast<int>(std::max<qint64>(0, kLogPeriodMs - sinceLog_.elapsed())));
}

void Tframetrans::AddWaitingLog() {
  logTimer_->stop();
  if (waitingLog_.empty()) return;
  sinceLog_.start();
  std::vector<WaitingLine> lines;
  lines.swap(waitingLog_);
  // One insertion per run of lines of one job.
  for (std::size_t first = 0; first < lines.size();) {
    std::size_t end = first + 1;
    while (end < lines.size() && lines[end].job == lines[first].job) ++end;
    TransferModel::Row* row = model_->FindByJob(lines[first].job);
    if (row) {
      std::vector<TTransLogLine> run;
      for (std::size_t i = first; i < end; ++i) run.push_back({lines[i].text, lines[i].kind});
      const int from = static_cast<int>(row->log.size());
      model_->AddLines(row, std::move(run));
      const QModelIndex parent = model_->RowIndex(row);
      // A log line reads across the whole row.
      for (int i = from; i < static_cast<int>(row->log.size()); ++i) vsttrans_->setFirstColumnSpanned(i, parent, true);
      if (settings_.c_tranexpandlog.load()) vsttrans_->expand(parent);
    }
    first = end;
  }
}

int Tframetrans::AskFileExists(const QString& path) {
  // Out of the tray or the task bar with its question: the download waits
  // for the answer.
  BringForward(window());
  Tfrmexist dialog(settings_, path, this);
  return dialog.Ask();
}

LResult Tframetrans::HandleMessage(unsigned message, WParam wParam, LParam lParam) {
  auto* job = reinterpret_cast<Ttransbase*>(wParam);
  const auto text = [lParam] { return QString::fromUtf8(reinterpret_cast<const char*>(lParam)); };
  switch (message) {
    case kMsgUploadDone: {
      const TtransrecData record = job->Record().Snapshot();
      const QString name = FileNamePart(record.CurrentPath());
      if (record.error) {
        AddLog(job, QStringLiteral("\"%1\" 업로드에러 (%2)").arg(name, QString::fromStdString(record.errorText)),
               TTransLogLine::Error);
      } else {
        AddLog(job, QStringLiteral("\"%1\" 업로드완료").arg(name), TTransLogLine::Done);
        // The file is on the blog whether or not its row is still shown.
        if (onFileUploaded_ && job->Kind() == JobKind::Upload) onFileUploaded_(*static_cast<Tupload*>(job), record);
      }
      return 0;
    }
    case kMsgDownloadItem: {
      const TtransrecData record = job->Record().Snapshot();
      const QString name = FileNamePart(record.CurrentPath());
      if (record.error)
        AddLog(job, QStringLiteral("\"%1\" 다운로드에러 (%2)").arg(name, QString::fromStdString(record.errorText)),
               TTransLogLine::Error);
      else
        AddLog(job, QStringLiteral("\"%1\" 다운로드완료").arg(name), TTransLogLine::Done);
      return 0;
    }
    case kMsgTransferLog:
      AddLog(job, QStringLiteral("\"%1\" %2").arg(FileNamePart(job->Record().Snapshot().CurrentPath()), text()),
             TTransLogLine::Plain);
      return 0;
    case kMsgFileExists:
      if (closing_) return static_cast<LResult>(ExistAction::Skip);  // nothing overwritten unasked
      return AskFileExists(QFile::decodeName(reinterpret_cast<const char*>(lParam)));
    case kMsgQuestion:
      if (closing_) return 0;
      return MessageBoxes::Question(this, text(), DefaultAnswer::Yes) ? 1 : 0;
    default:
      return 0;
  }
}

}  // namespace mirvanel
