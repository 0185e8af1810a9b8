// Transfer commands: uploads (drop, file dialog, upload list, the local
// folder frame), downloads, moving by dragging onto a folder, delete, delete
// from the catalogue only, rename, the file's post, the catalogue rebuild,
// the per-file results of the single jobs, and the transfer view.
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMetaObject>
#include <QMimeData>
#include <QSplitter>
#include <QTreeView>
#include <QTreeWidget>

#include "client/dialogs/MessageBoxes.h"
#include "client/dialogs/Tfrmrename.h"
#include "client/dialogs/Tfrmsync.h"
#include "client/dialogs/Tfrmuploadlist.h"
#include "client/login/BackgroundCall.h"
#include "client/main/DragDropFilter.h"
#include "client/main/DroppedPaths.h"
#include "client/main/FileListModel.h"
#include "client/main/Tfrmmain.h"
#include "client/transfer/Tframetrans.h"
#include "client/transfer/TransferRowTexts.h"
#include "client/widgets/BrowseForFolder.h"
#include "client/widgets/TTrayIcon.h"
#include "client/widgets/Tadvlistview2.h"
#include "common/LocalDateText.h"
#include "common/TextHelpers.h"
#include "engine/TPluginManager.h"
#include "engine/TSimpleConfig.h"
#include "engine/Tdeletepost.h"
#include "engine/Tdownload.h"
#include "engine/Tmovepost.h"
#include "engine/Tseeddown.h"
#include "engine/Tseedread.h"
#include "engine/Tsyncpost.h"
#include "engine/Ttistory.h"
#include "engine/Tupload.h"
#include "platform/Folders.h"

namespace mirvanel {

namespace {

// Compared with CountRunning by every upload path; one running upload refuses the next.
constexpr int kMaxUploads = 1;
// At three running downloads DownloadRefused turns a new one away.
constexpr int kMaxDownloads = 3;

QString UploadLimitText() {
  return QStringLiteral("최대 동시업로드 갯수 %1개로 제한됩니다.\r\n\r\n그 이상은 서버에서 정상적으로 처리가 되지 않을수 있습니다.")
      .arg(kMaxUploads);
}
QString DownloadLimitText() { return QStringLiteral("최대 동시다운로드 갯수 %1개 입니다.").arg(kMaxDownloads); }

// Copies each path's bytes unchanged, without any text decoding.
std::vector<std::string> ToStrings(const std::vector<QByteArray>& paths) {
  std::vector<std::string> out;
  for (const QByteArray& p : paths) out.push_back(p.toStdString());
  return out;
}

// Example: "/home/a/b.txt" gives "/home/a". "/x" has its slash at 0 and "x" has none, and both
// give "/".
QByteArray FolderOf(const QByteArray& path) {
  const qsizetype slash = path.lastIndexOf('/');
  return slash <= 0 ? QByteArray("/") : path.left(slash);
}

// Turns local 8-bit path bytes back into text with QFile::decodeName, the inverse of the
// encodeName used elsewhere.
QString LocalText(const std::string& bytes) { return QFile::decodeName(QByteArray::fromStdString(bytes)); }

}  // namespace

// --- The transfer view at the bottom of the window ---

void Tfrmmain::DockTransferView() {
  // The view reports balloons through this window. They reach the tray only when one exists, and
  // the seconds go before the icon in ShowBalloon's order.
  transfers_ = new Tframetrans(settings_);
  transfers_->setObjectName("frametrans");
  transfers_->SetBalloon([this](const QString& title, const QString& text, int icon, int seconds) {
    if (tray_) tray_->ShowBalloon(title, text, seconds, icon);
  });
  transfers_->SetOnFileUploaded(
      [this](Tupload& job, const TtransrecData& record) { FileUploaded(job, record); });
  transfers_->SetHeaderStyle(settings_.c_transheaderstyle);
  panelSplitter_->addWidget(transfers_);
  panelSplitter_->setStretchFactor(0, 1);
  // Example: a window 700 high with c_transheight 200 gives {500, 200}. The list part never falls
  // below 1.
  panelSplitter_->setSizes({std::max(1, height() - int(settings_.c_transheight)), int(settings_.c_transheight)});
  transferView_ = transfers_;
}

// The view's destructor cancels every transfer, waits a while for their last
// messages, closes its target and joins every transfer that has ended.
void Tfrmmain::ReleaseTransferView() {
  // transferView_ points to the same object, so both are cleared to leave no dangling pointer.
  delete transfers_;
  transfers_ = nullptr;
  transferView_ = nullptr;
}

// With no view there is nothing to wait for, so the window may close.
bool Tfrmmain::TransfersCanClose() const { return !transfers_ || transfers_->CanClose(); }

// --- Drops: local files onto the list, stored files onto a folder ---

void Tfrmmain::InstallDrops() {
  // Only drags that carry a URI list are accepted. The paths are decoded at once, while the mime
  // data still exists.
  auto* listDrops = new DragDropFilter(
      this, [](QDropEvent* e) { return e->mimeData()->hasFormat(QStringLiteral("text/uri-list")); },
      [this](QDropEvent* e) {
        // After the drop returns: the answer may be a modal box or dialog,
        // which must not run inside the drag source's own loop.
        QMetaObject::invokeMethod(
            this, [this, paths = UriListPaths(e->mimeData()->data(QStringLiteral("text/uri-list")))] { FilesDrop(paths); },
            Qt::QueuedConnection);
      });
  // Both list views get the same filter. Drops arrive at the viewport, so the viewport accepts
  // them and carries the filter.
  for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(files_->ReportView()),
                                  static_cast<QAbstractItemView*>(files_->IconView())}) {
    view->setAcceptDrops(true);
    view->viewport()->setAcceptDrops(true);
    view->viewport()->installEventFilter(listDrops);
  }
  // The folder tree's drops are checked and handled against the item under the cursor.
  auto* treeDrops = new DragDropFilter(
      this,
      [this](QDropEvent* e) {
        return foldersDragOver(folders_->itemAt(e->position().toPoint()), e->mimeData());
      },
      [this](QDropEvent* e) { foldersDragDrop(folders_->itemAt(e->position().toPoint())); });
  folders_->viewport()->installEventFilter(treeDrops);
}

// The checks run in order: existing files, a busy single job, a seed, the upload limit, then a
// selected folder. Each refusal shows its own box.
void Tfrmmain::FilesDrop(const std::vector<QByteArray>& dropped) {
  activateWindow();
  raise();
  const std::vector<QByteArray> paths = ExistingFiles(dropped);
  if (paths.empty()) {
    MessageBoxes::Error(this, QStringLiteral("업로드 할 파일이 없습니다."));
    return;
  }
  if (singleJob_) {
    MessageBoxes::Error(this, QStringLiteral("작업중입니다."));
    return;
  }
  // In seed mode any dropped file is opened as a seed. Only the first path is used and the rest
  // are ignored.
  if (paths.front().toLower().endsWith(".mirvanel") || listMode_ == ListMode::Seed) {
    OpenSeed(paths.front());
    return;
  }
  if (transfers_->CountRunning("upload") >= kMaxUploads) {
    MessageBoxes::Error(this, UploadLimitText());
    return;
  }
  if (!folders_->currentItem()) {
    MessageBoxes::Error(this, QStringLiteral("업로드 할 폴더를 선택해주세요."));
    return;
  }
  StartUpload(paths);
}

// Accepts only stored-file drags, and never in seed mode. Dropping onto the folder already listed
// is refused, since the files are already there.
bool Tfrmmain::foldersDragOver(QTreeWidgetItem* node, const QMimeData* data) const {
  if (!node || !data || !data->hasFormat(QString::fromLatin1(kStoredFilesMime))) return false;
  if (listMode_ == ListMode::Seed) return false;
  return !(listMode_ == ListMode::Folder && node == folders_->currentItem());
}

// The selected files are copied now, so a selection change before the queued call does not matter.
// The target category is built from the item's two data roles.
void Tfrmmain::foldersDragDrop(QTreeWidgetItem* node) {
  if (!node || singleJob_) return;
  std::vector<Tfilerec> files;
  for (int row : SelectedRows()) files.push_back(RowAt(row)->file);
  if (files.empty()) return;
  const Tcategory target{node->data(0, Qt::UserRole + 1).toString().toStdString(),
                         node->data(0, Qt::UserRole).toString().toStdString()};
  // The job's modal dialog opens after the drop has returned to the drag.
  QMetaObject::invokeMethod(
      this,
      [this, files = std::move(files), target] {
        // Checked again because another single job may have started before the queued call ran.
        if (!singleJob_)
          RunSingleJob(std::make_unique<Tmovepost>(TtransAccount::From(tistory_->Account()), files, target));
      },
      Qt::QueuedConnection);
}

// --- Uploads ---

bool Tfrmmain::UploadRefused() {
  // Shared by the button, list and local-frame uploads. It shows the reason and returns true when
  // the upload must not start.
  if (transfers_->CountRunning("upload") >= kMaxUploads) {
    MessageBoxes::Error(this, UploadLimitText());
    return true;
  }
  if (!folders_->currentItem()) {
    MessageBoxes::Error(this, QStringLiteral("폴더를 선택해 주세요."));
    return true;
  }
  return false;
}

// Builds one upload job for all paths, with the account, split size, place post id and the
// selected folder's category. The transfer view takes the job and starts it at once.
void Tfrmmain::StartUpload(const std::vector<QByteArray>& paths) {
  auto job = std::make_unique<Tupload>(TtransAccount::From(tistory_->Account()), tistory_->SplitSize());
  job->SetPlacePostId(tistory_->GetPlaceId());
  job->SetPaths(ToStrings(paths));
  job->SetCategory(SelectedCategoryId(), SelectedCategoryName().toStdString());
  // Passes the address of settings_, so the job reads the window's live settings.
  job->SetSettings(&settings_);
  if (plugins_) job->SetPlugins(plugins_->Plugins());
  transfers_->AddTransfer(std::move(job))->Start();
}

void Tfrmmain::TBItem32Click() {
  if (UploadRefused()) return;
  const QStringList chosen = QFileDialog::getOpenFileNames(
      this, QString(), QString::fromStdString(settings_.lastdir.get()), QString(), nullptr,
      QFileDialog::DontUseNativeDialog);
  if (chosen.isEmpty()) return;
  std::vector<QByteArray> paths;
  for (const QString& path : chosen) paths.push_back(QFile::encodeName(path));
  // Only the first chosen file's folder is remembered.
  settings_.lastdir.set(FolderOf(paths.front()).toStdString());
  StartUpload(paths);
}

void Tfrmmain::N36Click() {
  if (UploadRefused()) return;
  MessageBoxes::Information(
      this, QStringLiteral("업로드 리스트파일은 한줄에 한개씩 업로드 파일위치,파일이름이 표시된 텍스트파일 입니다."));
  const QString file = QFileDialog::getOpenFileName(
      this, QString(), QString::fromStdString(ProgramFolder()),
      QStringLiteral("업로드 리스트 파일(*.txt *.lst);;모든파일(*)"), nullptr, QFileDialog::DontUseNativeDialog);
  if (file.isEmpty()) return;
  Tfrmuploadlist list(this);
  if (!list.LoadList(QFile::encodeName(file).toStdString())) return;  // it said why
  if (list.exec() != QDialog::Accepted) return;
  const std::vector<std::string> checked = list.CheckedPaths();
  if (checked.empty()) {
    MessageBoxes::Error(this, QStringLiteral("선택한 항목이 없습니다."));
    return;
  }
  std::vector<QByteArray> paths;
  for (const std::string& p : checked) paths.push_back(QByteArray::fromStdString(p));
  StartUpload(paths);
}

// Paths that no longer exist as files are dropped first. If none remain, an error shows instead of
// an upload.
void Tfrmmain::UploadLocalSelection(const std::vector<QByteArray>& selection) {
  if (UploadRefused()) return;
  const std::vector<QByteArray> paths = ExistingFiles(selection);
  if (paths.empty()) {
    MessageBoxes::Error(this, QStringLiteral("업로드 할 파일이 없습니다."));
    return;
  }
  StartUpload(paths);
}

// Turns a finished upload into a catalogue row. The name is the part after the last slash, size
// comes from the record, the write date is now, and the part number goes into rcount. A database
// error shows a box; an empty result stops silently.
void Tfrmmain::FileUploaded(Tupload& job, const TtransrecData& record) {
  Tfilerec rec;
  const std::string& path = record.CurrentPath();
  const size_t slash = path.rfind('/');
  rec.filename = slash == std::string::npos ? path : path.substr(slash + 1);  // the bytes as they are
  rec.size = record.Size();
  rec.wdate = LocalNow();
  rec.categoryid = job.CategoryId();
  rec.postid = record.postId;
  rec.rcount = record.partNumber;
  std::optional<Tfilerec> stored;
  try {
    stored = tistory_->AddFileRow(job.Account().apiurl, job.Account().userid, rec);
  } catch (const ESqliteError& e) {
    MessageBoxes::Error(this, QString::fromUtf8(e.what()));
    return;
  }
  if (!stored) return;
  const TtistoryAccount now = tistory_->Account();
  // The row is shown only if the account that uploaded is still the one logged in, and only if its
  // folder is listed.
  if (job.Account().apiurl != now.apiurl || job.Account().userid != now.userid) return;
  if (listMode_ != ListMode::Folder || SelectedCategoryId() != job.CategoryId()) return;
  // A row from the catalogue has no seed entry, so its seed index is -1.
  fileModel_->AppendSoon(FileListRow{*stored, {}, -1});
}

// Once per batch of stored files, not per file: each scroll lays the whole
// list out again.
void Tfrmmain::StoredRowsAppended(int first, int last) {
  // Measures only the new rows. Example: first 10 and last 14 give a subspan of 5 rows from index
  // 10. The column only ever widens here.
  const int width = ListColumnWidth(std::span(fileModel_->Rows()).subspan(static_cast<std::size_t>(first),
                                                                          static_cast<std::size_t>(last - first + 1)));
  if (width > files_->ListColumnWidth()) files_->SetListColumnWidth(width);
  files_->CurrentView()->scrollTo(fileModel_->index(last, 0));
}

// --- Downloads ---

void Tfrmmain::StartDownload(const QByteArray& folder, const QByteArray& singlePath) {
  // Seed mode builds a Tseeddown from the opened seed's entries, looked up by each row's seed
  // index. Other modes download the stored files. One row uses singlePath as the full target;
  // several use folder.
  const std::vector<int> rows = SelectedRows();
  if (rows.empty()) return;
  std::unique_ptr<Tdownload> job;
  if (listMode_ == ListMode::Seed) {
    if (!openedSeed_) return;
    auto seed = std::make_unique<Tseeddown>();
    for (int row : rows)
      if (const SeedEntry* entry = openedSeed_->GetFileRecord(RowAt(row)->seedIndex)) seed->AddSeedFile(*entry);
    job = std::move(seed);
  } else {
    job = std::make_unique<Tdownload>(TtransAccount::From(tistory_->Account()));
    for (int row : rows) job->AddFile(RowAt(row)->file);
  }
  if (rows.size() == 1) {
    job->SetSingleTarget(singlePath.toStdString());
  } else {
    job->SetTargetFolder(folder.toStdString());
  }
  job->SetSettings(&settings_);
  if (plugins_) job->SetPlugins(plugins_->Plugins());
  transfers_->AddTransfer(std::move(job))->Start();
}

bool Tfrmmain::DownloadRefused() {
  if (transfers_->CountRunning("download") >= kMaxDownloads) {
    MessageBoxes::Error(this, DownloadLimitText());
    return true;
  }
  return false;
}

// Several rows ask for a folder. One row asks for a file name, prefilled with the last folder and
// a name made safe for the local disk. Either way the folder is remembered.
void Tfrmmain::N2Click() {
  const std::vector<int> rows = SelectedRows();
  if (rows.empty() || DownloadRefused()) return;
  if (rows.size() > 1) {
    std::string folder = settings_.userdownfolder.get();
    if (!BrowseForFolder(this, QStringLiteral("저장 폴더선택"), QString(), folder, true, false, true)) return;
    settings_.userdownfolder.set(folder);
    StartDownload(QByteArray::fromStdString(folder), {});
    return;
  }
  const QString start = LocalText(settings_.userdownfolder.get() + "/" + SafeLocalName(RowAt(rows.front())->file.filename));
  const QString chosen = QFileDialog::getSaveFileName(this, QString(), start, QString(), nullptr,
                                                      QFileDialog::DontUseNativeDialog);
  if (chosen.isEmpty()) return;
  const QByteArray path = QFile::encodeName(chosen);
  settings_.userdownfolder.set(FolderOf(path).toStdString());
  StartDownload({}, path);
}

// For one row it builds the full target, adding a slash when the folder lacks one. Example: "/tmp"
// and "a.zip" give "/tmp/a.zip".
void Tfrmmain::DownloadToFolder(const QByteArray& folder) {
  const std::vector<int> rows = SelectedRows();
  if (rows.empty() || folder.isEmpty() || DownloadRefused()) return;
  QByteArray single;
  if (rows.size() == 1) {
    single = folder;
    if (!single.endsWith('/')) single += '/';
    single += QByteArray::fromStdString(SafeLocalName(RowAt(rows.front())->file.filename));
  }
  StartDownload(folder, single);
}

// Downloads into the folder shown in the local frame. No folder means nothing happens.
void Tfrmmain::N24Click() {
  const QByteArray folder = LocalFramePath();
  if (folder.isEmpty()) return;
  DownloadToFolder(folder);
}

void Tfrmmain::N28Click() { N2Click(); }
void Tfrmmain::N29Click() { N24Click(); }

// --- Delete, move and rebuild: single jobs with their per-file results ---

void Tfrmmain::N3Click() {
  // The question comes before the busy check, so a busy job is reported only after the user
  // confirms.
  if (listMode_ == ListMode::Seed) return;
  const std::vector<int> rows = SelectedRows();
  if (rows.empty()) return;
  const QString question =
      rows.size() == 1
          ? QStringLiteral("\"%1\" 삭제하시겠습니까?").arg(QString::fromStdString(RowAt(rows.front())->file.filename))
          : QStringLiteral("%1개의 파일을 삭제하시겠습니까?").arg(rows.size());
  if (!MessageBoxes::Question(this, question, DefaultAnswer::No, QStringLiteral("확인"))) return;
  if (singleJob_) {
    MessageBoxes::Error(this, QStringLiteral("작업중입니다."));
    return;
  }
  std::vector<Tfilerec> files;
  for (int row : rows) files.push_back(RowAt(row)->file);
  RunSingleJob(std::make_unique<Tdeletepost>(TtransAccount::From(tistory_->Account()), std::move(files)));
}

// Removes only the first row with that ID. In seed mode rows have no catalogue ID and nothing is
// removed.
void Tfrmmain::RemoveListRow(std::int32_t id) {
  if (listMode_ == ListMode::Seed) return;
  for (int row = 0; row < FileCount(); ++row) {
    if (RowAt(row)->file.ID == id) {
      fileModel_->Remove(row);
      return;
    }
  }
}

// Each answer changes the catalogue at once, committed on its own: a program
// that stops midway keeps what the blog already did.
void Tfrmmain::DeleteDone(Ttransbase* job) {
  // Runs once per file of a delete job. A failed file keeps both its catalogue row and its list
  // row. A catalogue error is only logged, and the list row still goes.
  auto* postJob = static_cast<Tdeletepost*>(job);
  const TtransrecData record = job->Record().Snapshot();
  const Tfilerec file = postJob->CurrentFile();
  const QString name = FileNamePart(file.filename);
  if (record.error) {
    LogToProgress(QStringLiteral("\"%1\" 삭제에러 (%2)").arg(name, QString::fromStdString(record.errorText)), 1);
    return;
  }
  LogToProgress(QStringLiteral("\"%1\" 삭제완료").arg(name), 0);
  try {
    tistory_->DeleteFileRow(file.ID);
  } catch (const ESqliteError& e) {
    LogToProgress(QString::fromUtf8(e.what()), 1);
  }
  RemoveListRow(file.ID);
}

// Runs once per moved file. On success it sets the new category and takes the row out of the list,
// even when the catalogue change threw and was logged.
void Tfrmmain::MoveDone(Ttransbase* job) {
  auto* move = static_cast<Tmovepost*>(job);
  const TtransrecData record = job->Record().Snapshot();
  const Tfilerec file = move->CurrentFile();
  const QString name = FileNamePart(file.filename);
  if (record.error) {
    LogToProgress(QStringLiteral("\"%1\" 이동에러 (%2)").arg(name, QString::fromStdString(record.errorText)), 1);
    return;
  }
  LogToProgress(QStringLiteral("\"%1\" 이동완료").arg(name), 0);
  try {
    tistory_->SetFileCategory(file.ID, move->TargetCategory().id);
  } catch (const ESqliteError& e) {
    LogToProgress(QString::fromUtf8(e.what()), 1);
  }
  RemoveListRow(file.ID);
}

// Rebuilds the catalogue from the blog after the sync dialog. A backup is taken first; a database
// error becomes the error text, and an empty backup name stops everything.
void Tfrmmain::TBItem4Click() {
  if (singleJob_) return;
  Tfrmsync sync(settings_, this);
  if (sync.exec() != QDialog::Accepted) return;
  std::string error;
  std::string backup;
  try {
    backup = tistory_->BackupCatalogue(error);
  } catch (const ESqliteError& e) {
    error = e.what();
  }
  // Without a backup the rows are not replaced.
  if (backup.empty()) {
    MessageBoxes::Error(this, QString::fromStdString(error));
    return;
  }
  if (settings_.c_backup_alert) {
    const QString text = QStringLiteral("%1 백업파일이 저장되었습니다.").arg(FileNamePart(backup)) +
                         QStringLiteral("\r\n\r\n") + QStringLiteral("이 백업저장 확인 메세지를 계속 보시겠습니까?");
    // Answering no turns the backup notice off for later rebuilds.
    if (!MessageBoxes::Question(this, text, DefaultAnswer::Yes)) settings_.c_backup_alert = false;
  }
  // The dialog picks the source: the export address or the recent posts, with its post-id
  // template.
  RunSingleJob(std::make_unique<Tsyncpost>(*tistory_,
                                           sync.UseExport() ? Tsyncpost::Way::Export : Tsyncpost::Way::RecentPosts,
                                           sync.ExportAddress().toStdString(), sync.PostIdTemplate().toStdString()));
}

// On success it logs at level 2 and reloads the folder tree, whose rows the rebuild changed.
void Tfrmmain::RebuildDone(Ttransbase* job) {
  const TtransrecData record = job->Record().Snapshot();
  if (record.error) {
    LogToProgress(
        QStringLiteral("파일목록 가져오기중에 에러가 있습니다. (%1)").arg(QString::fromStdString(record.errorText)), 1);
    return;
  }
  LogToProgress(QStringLiteral("파일목록 가져오기가 완료 되었습니다."), 2);
  ReloadTree();
}

// --- Delete from the catalogue only, rename, the file's post ---

void Tfrmmain::N12Click() {
  // Removes rows from the local catalogue only. All removals run inside one transaction.
  if (listMode_ == ListMode::Seed) return;
  const std::vector<int> rows = SelectedRows();
  if (rows.empty()) return;
  if (!MessageBoxes::Question(this, QStringLiteral("로컬목록에서만 삭제가 됩니다. 블로그에는 파일이 계속 "
                                                   "남아있습니다.\r\n로컬목록에서만 삭제할까요?"),
                              DefaultAnswer::Yes))
    return;
  try {
    tistory_->SetTransaction(true);
    // Goes from the last selected row to the first, so that removing a row does not shift the
    // indices still to come.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
      tistory_->DeleteFileRow(RowAt(*it)->file.ID);
      fileModel_->Remove(*it);
    }
    tistory_->SetTransaction(false);
  } catch (const ESqliteError& e) {
    // What went from the list so far goes from the catalogue too.
    try {
      // Its own failure is ignored, so that the first error is the one shown.
      tistory_->SetTransaction(false);
    } catch (const ESqliteError&) {
    }
    MessageBoxes::Error(this, QString::fromUtf8(e.what()));
  }
}

// Renames one stored file on a background call. It is refused in seed mode, while another folder
// call runs, and for a name left empty once the forbidden characters are removed.
void Tfrmmain::N11Click() {
  if (listMode_ == ListMode::Seed || FolderCallRunning()) return;
  const std::vector<int> rows = SelectedRows();
  if (rows.size() != 1) return;
  const Tfilerec file = RowAt(rows.front())->file;
  Tfrmrename dialog(settings_, this);
  dialog.SetName(QString::fromStdString(file.filename));
  if (dialog.exec() != QDialog::Accepted) return;
  std::string name;
  RemoveInvalidFileChars(dialog.Name().toStdString(), name);
  // Nothing left once the forbidden characters went: nothing to send.
  if (name.empty()) {
    MessageBoxes::Error(this, QStringLiteral("파일이름을 입력해 주세요."));
    return;
  }
  const bool keepDate = settings_.c_rename_fixdate;
  const bool uploading = transfers_->CountRunning("upload") > 0;
  // The record and the error live in shared pointers that the worker fills and the completion
  // reads, outliving this function.
  auto rec = std::make_shared<Tfilerec>(file);
  auto error = std::make_shared<std::string>();
  Ttistory* account = tistory_.get();
  if (!folderCall_) folderCall_ = std::make_unique<BackgroundCall>(this);
  // Restored only in the completion callback, which runs on both success and error.
  QApplication::setOverrideCursor(Qt::BusyCursor);
  folderCall_->Start([account, rec, error, name, keepDate, uploading] {
    try {
      account->RenameFile(*rec, name, *error, keepDate, uploading);
    } catch (const ESqliteError& e) {
      *error = e.what();
    }
  },
                     [this, rec, error] {
                       QApplication::restoreOverrideCursor();
                       if (!error->empty()) {
                         MessageBoxes::Error(this, QString::fromStdString(*error));
                         return;
                       }
                       // Every row with that ID takes the renamed record. The mode is checked
                       // again because it may have changed while the call ran.
                       for (int row = 0; row < FileCount(); ++row)
                         if (RowAt(row)->file.ID == rec->ID && listMode_ != ListMode::Seed)
                           fileModel_->Replace(row, *rec);
                     });
}

// Fetches the selected file's post address on a background call. It then opens that page, or shows
// the error the call returned.
void Tfrmmain::N35Click() {
  if (listMode_ == ListMode::Seed || FolderCallRunning()) return;
  const std::vector<int> rows = SelectedRows();
  if (rows.size() != 1) return;
  const std::string postid = RowAt(rows.front())->file.postid;
  auto link = std::make_shared<std::string>();
  auto error = std::make_shared<std::string>();
  Ttistory* account = tistory_.get();
  if (!folderCall_) folderCall_ = std::make_unique<BackgroundCall>(this);
  QApplication::setOverrideCursor(Qt::BusyCursor);
  folderCall_->Start([account, postid, link, error] { account->GetPostLink(postid, *link, *error); },
                     [this, link, error] {
                       QApplication::restoreOverrideCursor();
                       if (!error->empty())
                         MessageBoxes::Error(this, QString::fromStdString(*error));
                       else
                         OpenBlogPage(QString::fromStdString(*link));
                     });
}

}  // namespace mirvanel
