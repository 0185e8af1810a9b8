/*
 * Shows each transfer job as a tree row with its log lines under it. Attach gives a job the view's
 * message target, answered by HandleMessage, and an end callback that passes through the shared
 * EndGate and queues TransferDone on the GUI thread. A one-second timer reaps jobs whose threads
 * have ended and drops their rows. Closing cancels every job, takes their messages for a bounded
 * time, closes the target and hands any job still running to UnendedJobs.
 */
#include "client/transfer/Tframetrans.h"

#include <chrono>
#include <thread>

#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QMenu>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include "client/transfer/NoticeSound.h"
#include "client/transfer/TransferProgressDelegate.h"
#include "client/transfer/TransferRowTexts.h"
#include "engine/DebugLog.h"
#include "engine/UnendedJobs.h"
#include "platform/Folders.h"
#include "platform/audio/AudioLibrary.h"

namespace mirvanel {

namespace {

// Starting widths in column order; the name column's entry is only a start, because the
// constructor makes that section stretch.
constexpr int kWidths[kTransferColumns] = {118, 130, 130, 120, 100, 100};
constexpr int kNoticeSeconds = 10;

QStringList ChooseFiles(QWidget* parent, const QString& folder) {
  return QFileDialog::getOpenFileNames(parent, {}, folder, {}, nullptr, QFileDialog::DontUseNativeDialog);
}

QString ChooseSaveFile(QWidget* parent, const QString& folder, const QString& name) {
  return QFileDialog::getSaveFileName(parent, {}, folder + "/" + name, {}, nullptr, QFileDialog::DontUseNativeDialog);
}

// Example: a download of /a/b.bin cancelled 12034 ms earlier writes: download "/a/b.bin" still
// running 12034 ms after its cancel; left running.
void LogUnended(const Ttransbase& job, qint64 waitedMs) {
  const char* kind = job.Kind() == JobKind::Upload         ? "upload"
                     : job.Kind() == JobKind::Download     ? "download"
                     : job.Kind() == JobKind::SeedDownload ? "seed download"
                                                           : "job";
  const std::string path = job.Record().Snapshot().CurrentPath();
  WriteDebugLog(Tframetrans::kUnendedLogTitle, std::string(kind) + " \"" + path + "\" still running " +
                                                   std::to_string(waitedMs) + " ms after its cancel; left running");
}

}  // namespace

Tframetrans::Tframetrans(TSimpleConfig& settings, QWidget* parent)
    : QWidget(parent), settings_(settings), openFiles_(ChooseFiles), saveFile_(ChooseSaveFile) {
  target_ = QtMessageTarget::create(
      [this](unsigned message, WParam wParam, LParam lParam) { return HandleMessage(message, wParam, lParam); });
  // Each job's end callback holds its own copy of this pointer, so the gate lives as long as the
  // last job that may still report.
  endGate_ = std::make_shared<EndGate>();
  endGate_->view = this;

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  vsttrans_ = new QTreeView(this);
  vsttrans_->setObjectName("vsttrans");
  model_ = new TransferModel(settings_, this);
  vsttrans_->setModel(model_);
  delegate_ = new TransferProgressDelegate(settings_, vsttrans_);
  vsttrans_->setItemDelegate(delegate_);
  connect(model_, &QAbstractItemModel::rowsAboutToBeRemoved, delegate_, &TransferProgressDelegate::ForgetRows);
  vsttrans_->setSelectionBehavior(QAbstractItemView::SelectRows);
  vsttrans_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  vsttrans_->setRootIsDecorated(true);
  vsttrans_->setUniformRowHeights(false);
  vsttrans_->setWordWrap(true);
  vsttrans_->setExpandsOnDoubleClick(true);
  vsttrans_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  vsttrans_->setContextMenuPolicy(Qt::CustomContextMenu);
  vsttrans_->setAllColumnsShowFocus(true);
  QHeaderView* header = vsttrans_->header();
  header->setStretchLastSection(false);
  header->setSectionsMovable(true);
  header->setSortIndicatorShown(true);
  header->setFixedHeight(20);
  QFont headerFont = header->font();
  headerFont.setPointSize(9);
  header->setFont(headerFont);
  for (int i = 0; i < kTransferColumns; ++i) vsttrans_->setColumnWidth(i, kWidths[i]);
  header->setMinimumSectionSize(30);
  header->setSectionResizeMode(kColName, QHeaderView::Stretch);
  layout->addWidget(vsttrans_);

  refreshtimer_ = new QTimer(this);
  refreshtimer_->setObjectName("refreshtimer");
  refreshtimer_->setInterval(1000);
  connect(refreshtimer_, &QTimer::timeout, this, &Tframetrans::Refresh);
  refreshtimer_->start();
  logTimer_ = new QTimer(this);
  logTimer_->setSingleShot(true);
  connect(logTimer_, &QTimer::timeout, this, &Tframetrans::AddWaitingLog);
  // A resize of another column changes the room left for the name column. The name column's own
  // resizes, which FitNameColumn itself makes, are skipped so that it does not trigger itself
  // again.
  connect(header, &QHeaderView::sectionResized, this, [this](int section) {
    if (section != kColName) FitNameColumn();
  });

  pmtrans_ = new QMenu(this);
  pmtrans_->setObjectName("pmtrans");
  // The object names let UpdateMenu find each action through Item; the shortcuts act through the
  // tree, where AddAction also puts them.
  AddAction("N1", QStringLiteral("취소하기"), &Tframetrans::N1Click)->setShortcut(QKeySequence(Qt::Key_Delete));
  AddAction("N2", QStringLiteral("완료된거 지우기"), &Tframetrans::N2Click)->setShortcut(QKeySequence(Qt::Key_Insert));
  AddAction("N3", QStringLiteral("성공으로 완료된거 자동 지우기"), &Tframetrans::N3Click)->setCheckable(true);
  AddAction("N5", QStringLiteral("세부로그정보 자동 펼치기"), &Tframetrans::N5Click)->setCheckable(true);
  AddAction("N4", QStringLiteral("모두 취소하기"), &Tframetrans::N4Click)->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
  AddAction("N6", QStringLiteral("세부로그 클립보드로 복사"), &Tframetrans::N6Click);
  pmtrans_->addSeparator()->setObjectName("N7");
  AddAction("N8", QStringLiteral("업로드 리스트에 파일 더 추가"), &Tframetrans::N8Click);
  AddAction("N9", QStringLiteral("현재 업로드 리스트 저장하기"), &Tframetrans::N9Click);
  connect(pmtrans_, &QMenu::aboutToShow, this, &Tframetrans::UpdateMenu);
  // The shortcuts work without the menu: keep their enabling current.
  connect(vsttrans_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &Tframetrans::UpdateMenu);
  connect(vsttrans_->selectionModel(), &QItemSelectionModel::currentChanged, this, &Tframetrans::UpdateMenu);
  connect(model_, &QAbstractItemModel::rowsInserted, this, &Tframetrans::UpdateMenu);
  connect(model_, &QAbstractItemModel::rowsRemoved, this, &Tframetrans::UpdateMenu);
  connect(vsttrans_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { pmtrans_->popup(vsttrans_->viewport()->mapToGlobal(pos)); });
  UpdateMenu();
  SetHeaderStyle(settings_.c_transheaderstyle.load());
}

Tframetrans::~Tframetrans() {
  // Set first, so any question a job asks during the wait below is answered No without a box.
  closing_ = true;
  {
    std::lock_guard lock(endGate_->mutex);
    // Taken under the gate's lock: an end callback already holding it finishes first, and every
    // later one finds no view and posts nothing.
    endGate_->view = nullptr;
  }
  jobs_.CancelAll(false);
  // A cancelled job still reports what the blog already holds. Inside a
  // handler a job may wait on that very handler: there it is left to close.
  QElapsedTimer waited;
  waited.start();
  if (!MessageQueueTarget::HandlingOnThisThread()) {
    // Each pass hands queued job messages to their handlers, so a job waiting for an answer can go
    // on and end; the loop stops once no job thread runs or closeWaitMs_ has passed.
    while (jobs_.AnyThreadRunning() && !waited.hasExpired(closeWaitMs_)) {
      target_->dispatch();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  // Jobs waiting in a message are released first, so joining them cannot
  // wait on this thread.
  target_->close();
  // A job still running is held where no cancel reaches (a hung file system,
  // a plug-in's hook): joining it could hang the close for ever. What it
  // still touches is its own (its object, the closed target), not this view.
  for (auto& job : jobs_.TakeUnended()) {
    // waited.elapsed() is near zero when the wait was skipped inside a handler.
    LogUnended(*job, waited.elapsed());
    UnendedJobs::Keep(std::move(job));
  }
  jobs_.Shutdown();
}

// Each action goes into both the menu and the tree; WidgetWithChildrenShortcut makes its shortcut
// fire only while the tree or one of its children has focus.
QAction* Tframetrans::AddAction(const char* name, const QString& caption, void (Tframetrans::*slot)()) {
  QAction* action = pmtrans_->addAction(caption);
  action->setObjectName(name);
  action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  connect(action, &QAction::triggered, this, slot);
  vsttrans_->addAction(action);
  return action;
}

void Tframetrans::SetFileDialogs(OpenFilesFunction openFiles, SaveFileFunction saveFile) {
  // A null function brings back the Qt dialog, so these members are never empty.
  openFiles_ = openFiles ? std::move(openFiles) : ChooseFiles;
  saveFile_ = saveFile ? std::move(saveFile) : ChooseSaveFile;
}

void Tframetrans::Attach(Ttransbase* job) {
  job->SetTarget(target_);
  // The notice carries the id, not the row: the row may be removed before the notice arrives, and
  // RemoveTransfer looks the id up again.
  const std::uint64_t id = model_->AddRow(job);
  // Runs on the job's thread as its last act: read what the notice needs
  // there, so the notice never depends on the job still existing.
  job->SetOnFinished([gate = endGate_, id](Ttransbase* ended) {
    const TtransrecData record = ended->Record().Snapshot();
    TransferEnd end{id, FileNamePart(record.CurrentPath()), record.FileCount(), ended->GetTerminated(),
                    ended->ErrorCount()};
    // The lock is held across the post, so the destructor cannot clear view between the check and
    // invokeMethod.
    std::lock_guard lock(gate->mutex);
    if (Tframetrans* view = gate->view)
      QMetaObject::invokeMethod(view, [view, end] { view->TransferDone(end); }, Qt::QueuedConnection);
  });
}

// The kind "upload" counts Upload rows; "download" counts Download and SeedDownload rows; any
// other string fails both tests and gives 0. Finished jobs never count.
int Tframetrans::CountRunning(const std::string& kind) const {
  int count = 0;
  for (const auto& row : model_->Rows()) {
    if (row->job->Finished()) continue;
    if (kind == "upload" ? row->kind == JobKind::Upload
                         : kind == "download" && (row->kind == JobKind::Download || row->kind == JobKind::SeedDownload))
      ++count;
  }
  return count;
}

// Example: an unfinished upload whose PlacePostId is non-empty makes this false; a finished
// upload, or one with an empty id, does not.
bool Tframetrans::CanClose() const {
  for (const auto& row : model_->Rows())
    if (row->kind == JobKind::Upload && !row->job->Finished() &&
        !static_cast<const Tupload*>(row->job)->PlacePostId().empty())
      return false;
  return true;
}

void Tframetrans::RemoveTransfer(std::uint64_t rowId) {
  AddWaitingLog();  // its lines name its job, which may go now
  TransferModel::Row* row = model_->FindById(rowId);
  if (!row) return;
  Ttransbase* job = row->job;
  // The row leaves the model before the job leaves the list, so the tree never holds a row whose
  // job is gone.
  model_->RemoveRow(rowId);
  // A finished job goes at once; a running one is cancelled and freed by a
  // later refresh once its thread has ended.
  jobs_.Remove(job);
}

void Tframetrans::DropFreedRows() {
  AddWaitingLog();
  for (const Ttransbase* freed : jobs_.Reap())
    if (TransferModel::Row* row = model_->FindByJob(freed)) model_->RemoveRow(row->id);
}

// Repaints once if any job is unfinished, so progress moves; when all are finished the tree is
// left alone.
void Tframetrans::Refresh() {
  DropFreedRows();
  UpdateMenu();
  for (const auto& row : model_->Rows())
    if (!row->job->Finished()) {
      vsttrans_->viewport()->update();
      return;
    }
}

void Tframetrans::Notify(const QString& title, const QString& text, int icon) {
  if (settings_.c_transtrayballoon.load() && balloon_) balloon_(title, text, icon, kNoticeSeconds);
}

void Tframetrans::PlayNotice(const char* file) {
  if (!settings_.c_enablesound.load()) return;
  const std::string path = ProgramFolder() + "/sound/" + file;
  if (!QFileInfo::exists(QFile::decodeName(QByteArray::fromStdString(path)))) return;
  if (sound_) {
    sound_(path);
    return;
  }
  if (!noticeSound_) noticeSound_ = std::make_unique<NoticeSound>(ProgramFolder() + "/plugin/" + kAudioLibraryFileName);
  noticeSound_->Play(path);
}

void Tframetrans::TransferDone(const TransferEnd& end) {
  AddWaitingLog();  // the end shows with every line before it
  // Example: fileName a.jpg with fileCount 3 gives the quoted name, a space and then the count
  // suffix with 3; with a count of 1 the suffix is empty.
  const QString suffix = end.fileCount > 1 ? QStringLiteral(" 외 총%1개").arg(end.fileCount) : QString();
  const QString text = QStringLiteral("\"%1\" %2").arg(end.fileName, suffix);
  // A cancel wins over errors and plays no sound; the icons follow the balloon's 1 information, 2
  // warning, 3 error.
  if (end.cancelled) {
    Notify(QStringLiteral("전송취소"), text, 2);
  } else if (end.errorCount > 0) {
    Notify(QStringLiteral("에러가 있습니다."), text, 3);
    PlayNotice("alert.wav");
  } else {
    // Auto-delete only removes the rows of jobs that ended without a cancel or an error.
    if (settings_.c_transautodelete.load()) RemoveTransfer(end.rowId);
    Notify(QStringLiteral("전송완료"), text, 1);
    PlayNotice("complete.wav");
  }
  DropFreedRows();
  if (!end.cancelled) vsttrans_->viewport()->update();
}

void Tframetrans::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  FitNameColumn();
  // Log rows wrap to the new width.
  vsttrans_->doItemsLayout();
}

// least is the width the style needs for the caption with a sort arrow, plus 8 pixels. Example: a
// 700-pixel viewport with 580 pixels of other columns and a least of 90 leaves 120, so the column
// stretches; at 650 only 70 is left, so the column turns Interactive, is widened to 90, and the
// tree scrolls.
void Tframetrans::FitNameColumn() {
  QHeaderView* header = vsttrans_->header();
  QStyleOptionHeader caption;
  caption.initFrom(header);
  caption.text = model_->headerData(kColName, Qt::Horizontal, Qt::DisplayRole).toString();
  caption.sortIndicator = QStyleOptionHeader::SortDown;
  caption.fontMetrics = QFontMetrics(header->font());
  // The header styles pad sections by 4 pixels a side.
  const int least = header->style()->sizeFromContents(QStyle::CT_HeaderSection, &caption, QSize(), header).width() + 8;
  int others = 0;
  for (int i = 0; i < header->count(); ++i)
    if (i != kColName && !header->isSectionHidden(i)) others += header->sectionSize(i);
  const bool roomy = vsttrans_->viewport()->width() - others >= least;
  const QHeaderView::ResizeMode mode = roomy ? QHeaderView::Stretch : QHeaderView::Interactive;
  if (header->sectionResizeMode(kColName) != mode) header->setSectionResizeMode(kColName, mode);
  if (!roomy && header->sectionSize(kColName) < least) header->resizeSection(kColName, least);
}

// An out-of-range style falls back to 3, whose empty sheet leaves the desktop's header style; for
// example, -1 and 7 both give 3.
void Tframetrans::SetHeaderStyle(int style) {
  static const char* const kStyles[] = {
      "QHeaderView::section { border: 2px outset palette(mid); background: palette(button); padding: 0 4px; }",
      "QHeaderView::section { border: none; border-right: 1px solid palette(mid); border-bottom: 1px solid "
      "palette(mid); background: palette(button); padding: 0 4px; }",
      "QHeaderView::section { border: 1px solid palette(mid); background: palette(window); padding: 0 4px; }",
      "",
  };
  vsttrans_->header()->setStyleSheet(QString::fromLatin1(kStyles[style >= 0 && style <= 3 ? style : 3]));
}

}  // namespace mirvanel
