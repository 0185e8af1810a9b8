// The run of the current tab and the job's messages.
#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTabWidget>

#include <Qsci/qsciscintilla.h>

#include <filesystem>

#include "platform/qt/QtMessageTarget.h"
#include "platform/widgets/MessageBoxTitle.h"
#include "plugin/javascript/core/ScriptMessages.h"
#include "plugin/javascript/util/ScriptService.h"
#include "plugin/javascript/window/Tfrmalert.h"
#include "plugin/javascript/window/Tfrmlistview.h"
#include "plugin/javascript/window/Tfrmmain.h"
#include "plugin/javascript/window/Tfrmselect.h"
#include "Tframeedit.h"

namespace mirvanel::zentrava {

namespace {

// Both overloads read the message parameter as a pointer to a NUL-terminated UTF-8 string.
QString Text(WParam p) { return QString::fromUtf8(reinterpret_cast<const char*>(p)); }
QString Text(LParam p) { return QString::fromUtf8(reinterpret_cast<const char*>(p)); }
QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// "description|pattern|…" (patterns split by ";") to Qt's
// "description (pattern pattern);;…".
QString QtFilter(const std::string& filter) {
  // E.g. "Scripts|*.js;*.mjs|All|*" splits into four parts and gives "Scripts (*.js *.mjs);;All
  // (*)".
  QStringList parts = Q(filter).split('|');
  QStringList out;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1].split(';', Qt::SkipEmptyParts).join(' ');
    out << QString("%1 (%2)").arg(parts[i], patterns);
  }
  // A trailing description without patterns, e.g. "A|*.a|Other", adds "Other (*)"; an empty filter
  // gives an empty string, since "" splits into one empty part.
  if (parts.size() % 2 == 1 && !parts.last().isEmpty()) out << QString("%1 (*)").arg(parts.last());
  return out.join(";;");
}

void Tfrmmain::Run() {
  // Only one run exists at a time.
  if (Running()) {
    ErrorBox(QString::fromUtf8("이전 작업이 실행중입니다."));
    return;
  }
  Tframeedit* frame = CurrentFrame();
  if (!frame) return;
  if (showalert_) {
    Tfrmalert alert(this);
    if (alert.exec() != QDialog::Accepted) return;
    // The dialog's own choice decides whether later runs show it.
    showalert_ = alert.KeepShowing();
  }
  // Error marks from an earlier run are cleared in every tab, not only the one about to run.
  for (int i = 0; i < TabCount(); ++i) Frame(i)->ClearErrorLine();
  memo1_->clear();
  panels_[0]->clear();

  // runFrame_ turns null if the tab is deleted during the run; runFile_ is empty for an unsaved
  // tab.
  runFrame_ = frame;
  runFile_ = frame->FileName().toStdString();
  target_ = QtMessageTarget::create(
      [this](unsigned message, WParam wParam, LParam lParam) { return HandleJobMessage(message, wParam, lParam); });
  ScriptRunOptions options;
  options.memoryLimit = static_cast<std::size_t>(std::max(0, jsmaxmemory_));
  options.host = context_.host;
  options.tempFolder = tempFolder_;
  options.http = http_.get();
  run_ = std::make_unique<ScriptRun>(target_, frame->SynEdit1()->text().toStdString(), runFile_, options);
  // Runs on the job's thread: only queue; the window outlives the run.
  run_->setOnFinished([this] { QMetaObject::invokeMethod(this, [this] { OnRunFinished(); }, Qt::QueuedConnection); });
  // A failed start is torn down at once through the same path as a finished run.
  if (!run_->Start()) {
    AddLine(1, QString::fromUtf8("스크립트를 시작할 수 없습니다."));
    OnRunFinished();
  }
  UpdateMenus();
}

void Tfrmmain::Stop() {
  if (!run_) return;
  AddLine(1, QString::fromUtf8("중지를 시도합니다.. 잠시만 기다려주세요."));
  // Only asks the run to stop; run_ stays until the finish callback reaches OnRunFinished.
  run_->Stop();
}

void Tfrmmain::OnRunFinished() {
  // A second call, e.g. a queued finish after a failed start, finds run_ gone and does nothing.
  if (!run_) return;
  target_->close();
  run_.reset();
  target_.reset();
  UpdateMenus();
}

LResult Tfrmmain::HandleJobMessage(unsigned message, WParam wParam, LParam lParam) {
  switch (message) {
    // These three are handled even when run_ is gone.
    case kScriptLine:
      AddLine(static_cast<int>(wParam & 0xFF), Text(lParam));
      return 0;
    case kScriptClear:
      memo1_->clear();
      return 0;
    case kScriptRunOnWindowThread:
      // wParam points at a callable from the job, invoked here on the window thread; zero is
      // ignored.
      if (wParam) (*reinterpret_cast<const std::function<void()>*>(wParam))();
      return 0;
    default:
      break;
  }
  // The remaining messages need a live run and are answered with 0 otherwise.
  if (!run_) return 0;
  switch (message) {
    case kScriptAlert: {
      QString text = Text(lParam);
      // wParam picks the icon: 0 information, 1 warning, any other value critical.
      ShowMessageBox(this,
                     wParam == 0   ? QMessageBox::Information
                     : wParam == 1 ? QMessageBox::Warning
                                   : QMessageBox::Critical,
                     windowTitle(), text);
      return 0;
    }
    case kScriptPrompt: {
      QInputDialog dialog(this);
      dialog.setWindowTitle(QString::fromUtf8("입력"));
      dialog.setLabelText(Text(wParam));
      dialog.setTextValue(Text(lParam));
      dialog.setOkButtonText("OK");
      dialog.setCancelButtonText("Cancel");
      // The line edit is capped at 255 characters, and the answer is cut to 255 again below.
      if (auto* edit = dialog.findChild<QLineEdit*>()) edit->setMaxLength(255);
      bool ok = dialog.exec() == QDialog::Accepted;
      // run_ is checked again because the modal dialog's event loop can deliver the queued finish
      // and reset it; a cancel answers an empty string.
      if (run_) run_->setAnswer(ok ? dialog.textValue().left(255).toStdString() : std::string());
      return 0;
    }
    case kScriptSetStatus:
      panels_[0]->setText(Text(wParam));
      return 0;
    case kScriptGetStatus:
      run_->setAnswer(panels_[0]->text().toStdString());
      return 0;
    case kScriptError:
      ShowError(reinterpret_cast<const void*>(wParam));
      return 0;
    case kScriptConfirm:
      // 6 for yes, 7 for no.
      return AskYesNo(Text(wParam), DefaultAnswer::Yes) ? 6 : 7;
    case kScriptSelect:
      return SelectDialog(reinterpret_cast<void*>(wParam));
    case kScriptOpenDialog:
    case kScriptSaveDialog:
    case kScriptSelectDirectory:
      return FileDialog(message, reinterpret_cast<void*>(wParam));
    case kScriptListView:
      return ListViewDialog(reinterpret_cast<void*>(wParam), lParam);
    default:
      return 0;
  }
}

// The error's line in the expanded text back to the file and line the user wrote.
void Tfrmmain::ShowError(const void* data) {
  const auto* report = static_cast<const TJSErrorReport*>(data);
  if (!report || !run_) return;
  // Maps the line in the text with includes expanded to the record of the file it came from and
  // its line there.
  auto where = run_->includes().locate(report->line);
  if (!where || !where->record) return;
  AddLine(2, Q(where->rangeText()));
  const std::string& file = where->record->file;
  Tframeedit* frame = nullptr;
  // Errors in the run's own file go to the tab it ran from, so an unsaved or edited buffer is
  // marked rather than the file on disk; other files go through ShowFileInTab, which can give
  // null.
  if (file == runFile_ && runFrame_) {
    frame = runFrame_;
    PageControl1_->setCurrentWidget(frame);
  } else {
    frame = ShowFileInTab(file);
  }
  AddLine(2, Q(where->lineText(report->message)));
  if (frame) {
    frame->ClearErrorLine();
    frame->SetErrorLine(where->localLine + 1);
    frame->SetCaret(where->localLine + 1, 1);
  }
  QApplication::beep();
}

LResult Tfrmmain::SelectDialog(void* data) {
  auto* request = static_cast<TDialogRequest*>(data);
  if (!request) return -1;
  // Choices are text2 separated by '|'; -1 means cancel or no request.
  QStringList items = Q(request->text2).split('|');
  Tfrmselect dialog(Q(request->text0), Q(request->text1), items, request->integer0, request->integer1, this);
  return dialog.exec() == QDialog::Accepted ? dialog.SelectedIndex() : -1;
}

LResult Tfrmmain::FileDialog(unsigned message, void* data) {
  auto* request = static_cast<TDialogRequest*>(data);
  if (!request) return 0;
  QFileDialog dialog(this, Q(request->text0));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  if (message == kScriptSelectDirectory) {
    std::error_code ec;
    // The start folder is used only when it exists as a directory.
    if (!request->text1.empty() && std::filesystem::is_directory(request->text1, ec))
      dialog.setDirectory(Q(request->text1));
    dialog.setFileMode(QFileDialog::Directory);
    // ShowDirsOnly is on when flag1 is false, ReadOnly when flag2 is false.
    dialog.setOption(QFileDialog::ShowDirsOnly, !request->flag1);
    dialog.setOption(QFileDialog::ReadOnly, !request->flag2);
    bool ok = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    // The chosen folder is written back into text1, or an empty string on cancel; the return value
    // carries nothing.
    request->text1 = ok ? dialog.selectedFiles().first().toStdString() : std::string();
    return 0;
  }
  if (!request->text1.empty()) dialog.setDirectory(Q(request->text1));
  QString filter = QtFilter(request->text3);
  if (!filter.isEmpty()) dialog.setNameFilters(filter.split(";;"));
  if (!request->text2.empty()) dialog.selectFile(Q(request->text2));
  if (message == kScriptOpenDialog) {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // flag0 allows several files when opening; when saving it keeps the overwrite question.
    dialog.setFileMode(request->flag0 ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request->flag0);
  }
  if (dialog.exec() == QDialog::Accepted)
    request->result = dialog.selectedFiles().join('|').toStdString();
  else
    request->result.clear();
  return 0;
}

LResult Tfrmmain::ListViewDialog(void* data, LParam listView) {
  auto* request = static_cast<TDialogRequest*>(data);
  if (!request || !listView) return 0;
  // Width and height default to 400 and 300 when not positive.
  Tfrmlistview dialog(Q(request->text0), Q(request->text1), request->integer0 > 0 ? request->integer0 : 400,
                      request->integer1 > 0 ? request->integer1 : 300, ScriptListColumns(listView),
                      ScriptListRows(listView), this);
  if (dialog.exec() != QDialog::Accepted) return 0;
  // 1 only after acceptance, once the checked rows are written back.
  SetScriptListChecks(listView, dialog.Checked());
  return 1;
}

}  // namespace mirvanel::zentrava
