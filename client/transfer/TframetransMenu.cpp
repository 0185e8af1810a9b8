// The transfer view's pop-up menu.
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTreeView>

#include "client/dialogs/MessageBoxes.h"
#include "client/transfer/Tframetrans.h"
#include "engine/Tupload.h"
#include "platform/FileIO.h"
#include "platform/Folders.h"

namespace mirvanel {

namespace {

// Shown by N8Click and N9Click when no upload row is focused.
const QString kNoUploadList = QStringLiteral("업로드리스트가 없습니다.");

// Finds an action by the object name that AddAction gave it.
QAction* Item(QMenu* menu, const char* name) { return menu->findChild<QAction*>(QString::fromLatin1(name)); }

// Where a saved list is proposed: somewhere the user can write, as the
// program folder is installed read-only.
QString ListFolder() {
  const std::string data = DataFolder();
  // Example: a writable data folder is proposed; when access reports it unwritable or missing, the
  // home folder is proposed instead.
  const std::string folder = ::access(data.c_str(), W_OK) == 0 ? data : HomeFolder();
  return QFile::decodeName(QByteArray::fromStdString(folder));
}

}  // namespace

// With requireSelection false only the current index counts, whatever the selection; RowOf marks
// log rows, which also give null here.
TransferModel::Row* Tframetrans::FocusedTransfer(bool requireSelection) const {
  if (requireSelection && vsttrans_->selectionModel()->selectedRows().size() != 1) return nullptr;
  bool transferRow = false;
  TransferModel::Row* row = model_->RowOf(vsttrans_->currentIndex(), &transferRow);
  return transferRow ? row : nullptr;
}

bool Tframetrans::CanCancelFocused() const {
  const TransferModel::Row* row = FocusedTransfer();
  return row && !row->job->Finished();
}

// Needs no single selection, only a current upload row.
Tupload* Tframetrans::FocusedUpload() const {
  TransferModel::Row* row = FocusedTransfer(false);
  return row && row->kind == JobKind::Upload ? static_cast<Tupload*>(row->job) : nullptr;
}

// N1 needs exactly one selected unfinished row, and N8 and N9 need that row to be an upload; N6
// needs any one selected transfer row, finished or not; N4 needs any row at all.
void Tframetrans::UpdateMenu() {
  const bool cancel = CanCancelFocused();
  const TransferModel::Row* focused = FocusedTransfer();
  const bool upload = cancel && focused->kind == JobKind::Upload;
  Item(pmtrans_, "N1")->setEnabled(cancel);
  Item(pmtrans_, "N3")->setChecked(settings_.c_transautodelete.load());
  Item(pmtrans_, "N5")->setChecked(settings_.c_tranexpandlog.load());
  Item(pmtrans_, "N4")->setEnabled(model_->rowCount() > 0);
  Item(pmtrans_, "N6")->setEnabled(focused != nullptr);
  Item(pmtrans_, "N8")->setEnabled(upload);
  Item(pmtrans_, "N9")->setEnabled(upload);
}

void Tframetrans::N1Click() {
  if (!CanCancelFocused()) return;
  // The id is taken before the modal question, because the focus and the rows can change while it
  // is up.
  const std::uint64_t id = FocusedTransfer()->id;
  if (!MessageBoxes::Question(this, QStringLiteral("취소 하시겠습니까?"), DefaultAnswer::Yes)) return;
  // The job may have ended while the question was up; the row may be gone.
  RemoveTransfer(id);
}

void Tframetrans::N2Click() {
  // The ids are gathered first, because RemoveTransfer changes the rows being walked.
  std::vector<std::uint64_t> finished;
  for (const auto& row : model_->Rows())
    if (row->job->Finished()) finished.push_back(row->id);
  for (const auto id : finished) RemoveTransfer(id);
}

// The check mark follows on the next UpdateMenu, which runs before the menu shows.
void Tframetrans::N3Click() { settings_.c_transautodelete = !settings_.c_transautodelete.load(); }

void Tframetrans::N5Click() { settings_.c_tranexpandlog = !settings_.c_tranexpandlog.load(); }

void Tframetrans::N4Click() {
  if (model_->rowCount() == 0) return;
  if (!MessageBoxes::Question(this, QStringLiteral("모두 취소 하시겠습니까?"), DefaultAnswer::Yes)) return;
  // Only unfinished rows go; finished ones stay for N2.
  std::vector<std::uint64_t> running;
  for (const auto& row : model_->Rows())
    if (!row->job->Finished()) running.push_back(row->id);
  for (const auto id : running) RemoveTransfer(id);
}

void Tframetrans::N6Click() {
  // The waiting log lines are added first so the copy includes them; each line ends in CR LF.
  AddWaitingLog();
  const TransferModel::Row* row = FocusedTransfer(false);
  if (!row) return;
  QString log;
  for (const auto& line : row->log) log += line.Text + QStringLiteral("\r\n");
  if (log.isEmpty()) {
    MessageBoxes::Error(this, QStringLiteral("복사 할 로그가 없습니다."));
    return;
  }
  QApplication::clipboard()->setText(log);
  MessageBoxes::Information(this, QStringLiteral("복사되었습니다."));
}

void Tframetrans::N8Click() {
  const QStringList chosen = openFiles_(this, QString::fromStdString(settings_.lastdir.get()));
  if (chosen.isEmpty()) return;
  // The folder of the first chosen file is remembered even when no upload turns out to be focused.
  settings_.lastdir = QFile::encodeName(QFileInfo(chosen.first()).absolutePath()).toStdString();
  Tupload* upload = FocusedUpload();
  if (!upload) {
    MessageBoxes::Error(this, kNoUploadList);
    return;
  }
  std::vector<std::string> paths;
  for (const QString& path : chosen) paths.push_back(QFile::encodeName(path).toStdString());
  // The queue is shared under its own lock; a job that has taken its last
  // file takes nothing more, and the count says so.
  const int added = upload->AddFiles(paths);
  // Without a balloon function, the added count is not reported.
  if (balloon_)
    balloon_(QStringLiteral("업로드 추가"),
             QStringLiteral("업로드리스트에 %1개(중복제외)의 파일이 추가되었습니다.").arg(added), 1, 10);
}

void Tframetrans::N9Click() {
  // Checked before the question and again after it, because the focus can move while the box is
  // up.
  if (!FocusedTransfer(false)) {
    MessageBoxes::Error(this, kNoUploadList);
    return;
  }
  // Yes saves only the items not yet done; No saves every item.
  const bool unfinishedOnly = MessageBoxes::Question(
      this, QStringLiteral("업로드 리스트안의 미완료 항목들만 저장하시겠습니까?\r\nYes:미완료된 항목만 저장, No:모든 항목들 저장"),
      DefaultAnswer::Yes);
  Tupload* upload = FocusedUpload();
  if (!upload) {
    MessageBoxes::Error(this, kNoUploadList);
    return;
  }
  std::string text;
  for (const Tuploadrec& item : upload->QueueItems())
    if (!unfinishedOnly || !item.done) text += item.path + "\r\n";
  if (text.empty()) {
    MessageBoxes::Error(this, QStringLiteral("저장할 항목이 없습니다."));
    return;
  }
  const QString file = saveFile_(this, ListFolder(), QStringLiteral("사용자업로드목록.txt"));
  // An empty name means the dialog was cancelled, and nothing is written.
  if (file.isEmpty()) return;
  // errno is cleared so that a failure which sets none shows the text of EIO instead of a stale
  // error.
  errno = 0;
  // The list is written with mode 0644.
  if (!WriteFileAtomic(QFile::encodeName(file).toStdString(), text, 0644)) {
    const int error = errno ? errno : EIO;
    MessageBoxes::Error(this, QStringLiteral("%1 파일에 저장하지 못했습니다.\r\n%2")
                                  .arg(QDir::toNativeSeparators(file), QString::fromLocal8Bit(std::strerror(error))));
    return;
  }
  if (balloon_)
    balloon_(QStringLiteral("저장완료"),
             QStringLiteral("저장 되었습니다.\r\n저장된 리스트는 \"업로드 리스트파일 불러오기\"로 다시 불러올수 있습니다."), 1,
             10);
}

}  // namespace mirvanel
