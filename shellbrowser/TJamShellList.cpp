/*
 * Shows one folder of a TShellBrowser as a file list. Refresh enumerates the folder into
 * TJamShellListModel items. An icon/list view and a report view share that model and one selection
 * model inside a stacked layout that SetViewStyle switches. Keys, menus and double clicks all end
 * in InvokeCommand, which hands most verbs to the browser and updates rows itself for delete and
 * cut. A TJamShellChangeNotifier on the shown folder triggers a debounced Synchronize that patches
 * rows in place. A TJamShellLink, when set, keeps other controls on the same folder and supplies
 * the check-box selection.
 */
#include "shellbrowser/TJamShellList.h"

#include "shellbrowser/BusyCursor.h"

#include <QApplication>
#include <QDrag>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImageReader>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QStackedLayout>
#include <QTreeView>

#include "platform/shell/ShellClipboard.h"
#include "platform/shell/ShellFileNames.h"
#include "platform/shell/ShellIconCache.h"
#include "shellbrowser/TJamSelectionList.h"
#include "shellbrowser/TJamShellChangeNotifier.h"
#include "shellbrowser/TJamShellLink.h"
#include "shellbrowser/TJamShellListModel.h"
#include "shellbrowser/TJamSystemImageList.h"
#include "shellbrowser/TJamThumbnailThread.h"

namespace mirvanel {

namespace NS = ShellNamespace;
using E = TNotificationEvent;

namespace {

// Text is only for display; segments and paths stay as byte strings for every file operation.
QString Text(const std::string& bytes) { return QString::fromStdString(NS::Utf8Lossy(bytes)); }
std::string Bytes(const QString& s) { return QFile::encodeName(s).toStdString(); }

// Centres the image on a transparent canvas of the full thumbnail size with a light grey frame, so
// thumbnails of any shape line up. For example, a 96x72 image in 100x100 is drawn at (2,14).
QPixmap Framed(const QImage& image, QSize size) {
  QPixmap p(size);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setPen(QColor(0xC0, 0xC0, 0xC0));
  g.drawRect(0, 0, size.width() - 1, size.height() - 1);
  g.drawImage((size.width() - image.width()) / 2, (size.height() - image.height()) / 2, image);
  return p;
}

}  // namespace

TJamShellList::TJamShellList(QWidget* owner)
    : QWidget(owner),
      browser_(new TShellBrowser(this)),
      model_(new TJamShellListModel(this)),
      iconView_(new QListView),
      reportView_(new QTreeView),
      stack_(new QStackedLayout(this)),
      smallImages_(new TJamSystemImageList(TJamImageListSize::si_small, this)),
      largeImages_(new TJamSystemImageList(TJamImageListSize::si_large, this)),
      notifier_(new TJamShellChangeNotifier(this)) {
  clock_.start();
  browser_->ErrorParent = this;
  // The browser's rename request only starts in-place editing when the list is not ReadOnly.
  browser_->OnRename = [this] {
    if (!ReadOnly) startRename();
  };
  browser_->OnContextMenuSelect = [this](const QString& verb, bool& execute) {
    if (OnContextMenuSelect) OnContextMenuSelect(verb, execute);
  };
  // Transfers finish later; transferDone schedules a resync and reports what was done.
  browser_->OnTransferDone = [this](int tag, FileTransfer::Mode mode, const FileTransfer::Result& r,
                                    const std::string& dest) { transferDone(tag, static_cast<int>(mode), r.done, dest); };

  reportView_->setModel(model_);
  selection_ = reportView_->selectionModel();
  iconView_->setModel(model_);
  // Both views use the report view's selection model, so they always show the same selection. The
  // icon view's own model is deleted because setSelectionModel does not delete the old one.
  delete iconView_->selectionModel();
  iconView_->setSelectionModel(selection_);
  reportView_->setRootIsDecorated(false);
  reportView_->setItemsExpandable(false);
  reportView_->setUniformRowHeights(true);
  reportView_->setAllColumnsShowFocus(true);
  reportView_->header()->setSectionsClickable(true);
  reportView_->header()->setSortIndicatorShown(true);
  reportView_->header()->setStretchLastSection(false);
  // Four columns in detail mode, with widths taken from TShellBrowser::ColumnWidth.
  for (int c = 0; c < 4; ++c) reportView_->header()->resizeSection(c, TShellBrowser::ColumnWidth(c));
  connect(reportView_->header(), &QHeaderView::sectionClicked, this, [this](int c) { ColumnClick(c); });
  for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(iconView_), static_cast<QAbstractItemView*>(reportView_)}) {
    v->setSelectionMode(QAbstractItemView::ExtendedSelection);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setDragEnabled(false);  // drags out are started here, to report what they did
    v->setAcceptDrops(true);
    v->setDragDropMode(QAbstractItemView::DropOnly);
    v->setDropIndicatorShown(true);
    v->setAutoScrollMargin(25);
    v->setContextMenuPolicy(Qt::CustomContextMenu);
    // Key presses reach eventFilter from the views themselves, and mouse and drag events from
    // their viewports.
    v->installEventFilter(this);
    v->viewport()->installEventFilter(this);
    connect(v, &QWidget::customContextMenuRequested, this, [this, v](const QPoint& p) {
      showContextMenu(v->viewport()->mapToGlobal(p), v->indexAt(p).isValid());
    });
    stack_->addWidget(v);
  }
  iconView_->setResizeMode(QListView::Adjust);
  iconView_->setMovement(QListView::Static);
  // Every selection change invalidates the cached GetSelectedPaths result. Changes not made by
  // Refresh, which sets insideSelection_, send each newly selected column-0 row to the link,
  // skipping the ".." row.
  connect(selection_, &QItemSelectionModel::selectionChanged, this, [this](const QItemSelection& selected) {
    selectedPathsValid_ = false;
    guarded([&] {
      if (link_ && !insideSelection_) {
        for (const QModelIndex& i : selected.indexes()) {
          if (i.column() != 0 || model_->Item(i.row()).parentItem) continue;
          link_->ObjectSelected(this, browser_->FolderId(), model_->Item(i.row()).segment);
        }
      }
      if (OnChange) OnChange();
    });
  });

  model_->Rename = [this](int row, const QString& text) { return renameRow(row, text); };
  model_->Drop = [this](const QMimeData* d, Qt::DropAction a, int row) { return DropFiles(d, a, row); };
  model_->WantThumbnail = [this](int row) { wantThumbnail(row); };
  // A check state comes from the link's shared selection by full byte path; with no link every row
  // reports ssNone and shows no box.
  model_->CheckState = [this](const TJamShellListItem& it, bool* shown) {
    TJamSelectionState s = link_ ? link_->Selection()->State(NS::Join(browser_->FolderPath(), it.segment)) : ssNone;
    *shown = s != ssNone;
    return s == ssChecked ? Qt::Checked : s == ssGrayed ? Qt::PartiallyChecked : Qt::Unchecked;
  };
  // Toggling changes the shared selection, and its Changed signal then repaints every list
  // connected to it.
  model_->Toggle = [this](const TJamShellListItem& it, bool checked) {
    if (!link_) return;
    if (checked) link_->Selection()->Add(NS::Join(browser_->FolderPath(), it.segment));
    else link_->Selection()->Remove(NS::Join(browser_->FolderPath(), it.segment));
  };

  refreshTimer_.setSingleShot(true);
  connect(&refreshTimer_, &QTimer::timeout, this, [this] { refreshTick(); });
  // Only the shown folder is watched, not its subfolders.
  notifier_->SetRecursive(false);
  notifier_->SetEventFilter(EventBit(E::neFileChange) | EventBit(E::neFileCreate) | EventBit(E::neFileDelete) |
                            EventBit(E::neFileRename) | EventBit(E::neDriveAdd) | EventBit(E::neDriveRemove) |
                            EventBit(E::neShellDriveAdd) | EventBit(E::neMediaInsert) | EventBit(E::neMediaRemove) |
                            EventBit(E::neFolderCreate) | EventBit(E::neFolderDelete) | EventBit(E::neFolderRename) |
                            EventBit(E::neFolderUpdate) | EventBit(E::neNetShare) | EventBit(E::neNetUnShare));
  // A report only restarts the debounce; the rows are patched later by Synchronize.
  notifier_->OnChange = [this](TJamShellChangeNotifier*, TNotificationEvent, const QString&, const QString&) {
    restartRefreshTimer();
  };
  applyStyle();
}

TJamShellList::~TJamShellList() {
  // Removed from the link before the widget is torn down, so no later forward reaches this list.
  if (link_) link_->Unregister(this);
}

void TJamShellList::showError(const QString& text) {
  if (Has(ShowOptions, TJamShellShowOption::soShowErrorMessages)) ShowShellError(this, text);
}

// Runs action through RunShellGuarded, which passes any error text to showError; the message
// appears only when soShowErrorMessages is set.
void TJamShellList::guarded(const std::function<void()>& action) {
  RunShellGuarded(action, [this](const QString& text) { showError(text); });
}

QString TJamShellList::fullPath(const std::string& segment) const {
  return Text(NS::Join(browser_->FolderPath(), segment));
}

void TJamShellList::SetPath(const QString& path) {
  browser_->SetFolder(path);  // throws before anything changes
  // Linked controls move to the new folder first, and then this list reloads.
  if (link_) link_->FolderChanged(this, browser_->FolderId());
  Refresh();
}

void TJamShellList::SetPathBytes(const std::string& path) {
  browser_->SetFolderPath(path);  // throws before anything changes
  if (link_) link_->FolderChanged(this, browser_->FolderId());
  Refresh();
}

void TJamShellList::SetFolderId(const ShellId& id) {
  browser_->SetFolderId(id);
  if (link_) link_->FolderChanged(this, browser_->FolderId());
  Refresh();
}

void TJamShellList::SetSpecialFolder(TJamShellFolder folder) {
  std::optional<ShellId> id = TShellBrowser::SpecialFolderId(folder);
  if (!id) throw EShellBrowserError("Cannot Find Folder: ");
  SetFolderId(*id);
}

void TJamShellList::SetViewStyle(int style) {
  // The styles are 0 for large icons, 1 for small icons, 2 for a list and 3 for the report; any
  // other value is ignored.
  if (style < 0 || style > 3) return;
  viewStyle_ = style;
  // Thumbnails exist only in style 0, so any other style turns them off.
  if (style != 0) thumbnails_ = false;
  applyStyle();
}

void TJamShellList::applyStyle() {
  model_->ThumbnailsShown = thumbnails_ && viewStyle_ == 0;
  model_->ThumbnailSize = QSize(ThumbnailWidth, ThumbnailHeight);
  if (viewStyle_ == 3) {
    stack_->setCurrentWidget(reportView_);
    reportView_->setIconSize(QSize(smallImages_->Extent(), smallImages_->Extent()));
  } else {
    stack_->setCurrentWidget(iconView_);
    iconView_->setViewMode(viewStyle_ == 2 ? QListView::ListMode : QListView::IconMode);
    iconView_->setFlow(viewStyle_ == 2 ? QListView::TopToBottom : QListView::LeftToRight);
    iconView_->setWrapping(true);
    int e = viewStyle_ == 0 ? largeImages_->Extent() : smallImages_->Extent();
    // With thumbnails the icon grid takes the thumbnail size; otherwise it takes the image list's
    // extent.
    iconView_->setIconSize(model_->ThumbnailsShown ? QSize(ThumbnailWidth, ThumbnailHeight) : QSize(e, e));
  }
}

void TJamShellList::SetThumbnails(bool on) {
  thumbnails_ = on;
  if (on) viewStyle_ = 0;
  // Thumbnail results still on their way become stale, and every row is cleared so that it asks
  // again.
  ++generation_;
  for (int r = 0; r < RowCount(); ++r) {
    model_->Item(r).thumbnail = {};
    model_->Item(r).thumbnailAsked = false;
  }
  applyStyle();
  model_->AllChanged();
}

void TJamShellList::SetCheckboxes(bool on) {
  if (on && !link_)
    showError("You must now assign a TJAmShellLink to the ShellLink property of this components for the checkboxes to work!");
  checkboxes_ = on;
  // Boxes are shown only with a link, because the states live in the link's selection.
  model_->Checkboxes = on && link_;
  model_->AllChanged();
}

void TJamShellList::SetShellLink(TJamShellLink* link) {
  if (link_ == link) return;
  if (link_) {
    link_->Unregister(this);
    // Drops the connection to the old selection so that its changes no longer repaint this list.
    disconnect(link_->Selection(), nullptr, this, nullptr);
  }
  link_ = link;
  if (link_) {
    link_->Register(this);
    connect(link_->Selection(), &TJamSelectionList::Changed, this, [this] {
      if (model_->Checkboxes) model_->AllChanged();
    });
  }
  model_->Checkboxes = checkboxes_ && link_;
}

// Fills it for one child of the current folder. It returns false to leave the item out when the
// item is gone, is a folder while ShowFolders is off, is rejected by ShowOptions, or is refused by
// OnAddItem. OnAddItem sees the filled item and may change it.
bool TJamShellList::makeItem(const std::string& segment, TJamShellListItem& it) {
  ShellId id = browser_->FolderId().child(segment);
  ShellItemInfo info = NS::Info(id);
  if (!info.exists) return false;
  if (!ShowFolders && info.isFolder) return false;
  if (!TShellBrowser::ShowOptionsAccept(ShowOptions, info.isHidden, info.isFolder)) return false;
  it.segment = segment;
  it.caption = QString::fromStdString(NS::DisplayName(id));
  it.isFolder = info.isFolder;
  it.isHidden = info.isHidden;
  it.isLink = info.isLink;
  it.isFileSystem = info.isFileSystem;
  it.size = info.size;
  it.mtime = info.mtime;
  // cut starts equal to isHidden; Synchronize reports only cut rows that are not hidden.
  it.cut = info.isHidden;
  it.type = ShellIconCache::instance().typeName(id);
  it.icon = ShellIconCache::instance().iconIndex(id);
  if (it.isLink) it.icon = ShellIconCache::instance().linkIconIndex(it.icon);
  if (OnAddItem) {
    bool canAdd = true;
    OnAddItem(it, canAdd);
    if (!canAdd) return false;
  }
  return true;
}

void TJamShellList::addParentEntry(std::vector<TJamShellListItem>& items) {
  // No ".." row at the desktop, or when a linked tree says its node is not below its root.
  if (!ShowParentFolder || browser_->FolderId().isDesktop()) return;
  if (link_ && !link_->ShowParent) return;
  TJamShellListItem up;
  up.parentItem = true;
  up.caption = " .. ";
  up.isFolder = true;
  up.icon = ShellIconCache::instance().folderIconIndex();
  items.insert(items.begin(), std::move(up));
}

bool TJamShellList::Refresh() {
  // A disabled control does not reload, and false tells the caller nothing changed.
  if (!isEnabled()) return false;
  BusyCursor busy;
  // Thumbnail results for the old rows are dropped from here on.
  ++generation_;
  // A pending resync is cancelled because this full read supersedes it.
  refreshDebounce_.cancel();
  refreshTimer_.stop();
  browser_->ShowHidden = Has(ShowOptions, TJamShellShowOption::soShowHidden);
  model_->Columns = Details ? 4 : 1;
  model_->Editable = !ReadOnly;
  if (OnCreateColumns) OnCreateColumns();
  std::vector<TJamShellListItem> items;
  browser_->ResetEnumeration();
  while (browser_->Next()) {
    TJamShellListItem it;
    if (makeItem(*browser_->ObjectSegment(), it)) items.push_back(std::move(it));
  }
  addParentEntry(items);
  // insideSelection_ keeps the selection changes caused by replacing the rows from being sent to
  // the link as picks.
  insideSelection_ = true;
  model_->SetItems(std::move(items));
  insideSelection_ = false;
  sortNow();
  selectedPathsValid_ = false;
  if (OnPopulated) OnPopulated();
  // The notifier follows the folder after every refresh; for an unchanged folder it keeps its
  // subscription.
  notifier_->SetDirectoryPath(browser_->FolderPath());
  return true;
}

void TJamShellList::Synchronize() {
  if (!isEnabled()) return;
  if (RowCount() > 300) {
    // Matching thousands of rows one by one costs more than reading afresh.
    Refresh();
    return;
  }
  browser_->ShowHidden = Has(ShowOptions, TJamShellShowOption::soShowHidden);
  // Marks every row invalid except "..". Rows the enumeration meets become valid again, and the
  // rest are removed below.
  for (int r = 0; r < RowCount(); ++r) model_->Item(r).valid = model_->Item(r).parentItem;
  browser_->ResetEnumeration();
  while (browser_->Next()) {
    const std::string seg = *browser_->ObjectSegment();
    int row = model_->RowOf(seg);
    if (row >= 0) {
      TJamShellListItem& it = model_->Item(row);
      ShellItemInfo info = NS::Info(browser_->FolderId().child(seg));
      it.valid = true;
      // Only size, time and the folder flag are compared; a renamed item shows up as one row gone
      // and one new row.
      if (info.size != it.size || info.mtime != it.mtime || info.isFolder != it.isFolder) {
        // A file still being written shows its growing size.
        it.size = info.size;
        it.mtime = info.mtime;
        it.isFolder = info.isFolder;
        model_->RowChanged(row);
      }
    } else {
      TJamShellListItem it;
      // New items pass the same filters as in Refresh; they are appended, then placed by sortNow.
      if (makeItem(seg, it)) model_->Append(std::move(it));
    }
  }
  std::vector<int> gone;
  QStringList cutGone;
  for (int r = 0; r < RowCount(); ++r) {
    const TJamShellListItem& it = model_->Item(r);
    if (it.valid) continue;
    gone.push_back(r);
    // Rows cut in this list that vanished are reported together as sopCut | sopRemove. Hidden rows
    // carry cut from makeItem and are skipped.
    if (it.cut && !it.isHidden) cutGone << fullPath(it.segment);
  }
  model_->RemoveRows(gone);
  sortNow();
  selectedPathsValid_ = false;
  if (!cutGone.isEmpty() && OnOperation) OnOperation(this, sopCut | sopRemove, cutGone, QString());
}

void TJamShellList::restartRefreshTimer() {
  // trigger moves the deadline out, and the timer is aimed at the new deadline, clamped to 0.
  refreshDebounce_.trigger(clock_.elapsed());
  refreshTimer_.start(static_cast<int>(std::max<qint64>(0, *refreshDebounce_.deadline() - clock_.elapsed())));
}

void TJamShellList::refreshTick() {
  // The timer can fire before a deadline that later triggers moved out; then it is re-armed for
  // that deadline instead of synchronizing.
  if (refreshDebounce_.takeDue(clock_.elapsed())) {
    guarded([this] { Synchronize(); });
  } else if (auto due = refreshDebounce_.deadline()) {
    refreshTimer_.start(static_cast<int>(std::max<qint64>(0, *due - clock_.elapsed())));
  }
}

void TJamShellList::sortNow() {
  // Turning Details off leaves one column, so a sort column out of range falls back to column 0.
  if (sortColumn_ >= model_->Columns) sortColumn_ = 0;
  model_->Sort(sortColumn_, sortDescending_ ? -1 : 1);
  reportView_->header()->setSortIndicator(sortColumn_, sortDescending_ ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void TJamShellList::ColumnClick(int column) {
  // A second click on the sorted column flips it to descending; a third click, or another column,
  // sorts ascending.
  if (column == sortColumn_ && !sortDescending_) {
    sortDescending_ = true;
  } else {
    sortDescending_ = false;
    sortColumn_ = column;
  }
  sortNow();
}

std::vector<int> TJamShellList::selectedRows() const {
  std::vector<int> rows;
  // One index per selected row, taken from column 0 and sorted ascending.
  for (const QModelIndex& i : selection_->selectedRows(0)) rows.push_back(i.row());
  std::sort(rows.begin(), rows.end());
  return rows;
}

int TJamShellList::SelectedCount() const { return static_cast<int>(selection_->selectedRows(0).size()); }
int TJamShellList::RowCount() const { return model_->rowCount(); }
const TJamShellListItem& TJamShellList::Item(int row) const { return model_->Item(row); }
QAbstractItemView* TJamShellList::CurrentView() const {
  return viewStyle_ == 3 ? static_cast<QAbstractItemView*>(reportView_) : iconView_;
}

int TJamShellList::RowOf(const QString& caption) const {
  // The first row whose caption matches, or -1.
  for (int r = 0; r < RowCount(); ++r)
    if (model_->Item(r).caption == caption) return r;
  return -1;
}

int TJamShellList::GetItemAt(const QPoint& pos) const {
  QAbstractItemView* v = CurrentView();
  // pos is in this widget's coordinates and is mapped into the current view's viewport.
  QModelIndex i = v->indexAt(v->viewport()->mapFrom(this, pos));
  return i.isValid() ? i.row() : -1;
}

void TJamShellList::SelectAll() {
  CurrentView()->selectAll();
  CurrentView()->setFocus();
}

// Cached until the selection or the rows change. File-system items give their segment as text, a
// name and not a full path, and other items give their caption. The ".." row is left out.
QStringList TJamShellList::GetSelectedPaths() {
  if (!selectedPathsValid_) {
    selectedPaths_.clear();
    for (int r : selectedRows()) {
      const TJamShellListItem& it = model_->Item(r);
      if (!it.parentItem) selectedPaths_ << (it.isFileSystem ? Text(it.segment) : it.caption);
    }
    selectedPathsValid_ = true;
  }
  return selectedPaths_;
}

std::vector<std::string> TJamShellList::SelectedPathBytes() const {
  std::vector<std::string> out;
  for (int r : selectedRows()) {
    const TJamShellListItem& it = model_->Item(r);
    if (it.parentItem) continue;
    // Full byte paths; an item that yields no path is skipped.
    std::string p = NS::PathOf(browser_->FolderId().child(it.segment));
    if (!p.empty()) out.push_back(p);
  }
  return out;
}

void TJamShellList::SetSelectedPaths(const QStringList& names) {
  selection_->clearSelection();
  QAbstractItemView* v = CurrentView();
  for (const QString& n : names) {
    for (int r = 0; r < RowCount(); ++r) {
      const TJamShellListItem& it = model_->Item(r);
      // File-system rows match on segment text, the form GetSelectedPaths returns, so its result
      // can be fed back here.
      if (it.parentItem || Text(it.segment) != n) continue;
      QModelIndex i = model_->index(r, 0);
      selection_->select(i, QItemSelectionModel::Select | QItemSelectionModel::Rows);
      selection_->setCurrentIndex(i, QItemSelectionModel::NoUpdate);
      v->scrollTo(i);
    }
  }
  v->setFocus();
}

QString TJamShellList::GetItemPath(int row) const {
  if (row < 0 || row >= RowCount()) return {};
  const TJamShellListItem& it = model_->Item(row);
  // Empty for the ".." row, for items outside the file system, or when the folder has no path.
  if (it.parentItem || !it.isFileSystem || browser_->Folder().isEmpty()) return {};
  return browser_->Folder() + Text(it.segment);
}

std::string TJamShellList::ItemPathBytes(int row) const {
  if (row < 0 || row >= RowCount()) return {};
  const TJamShellListItem& it = model_->Item(row);
  if (it.parentItem || !it.isFileSystem) return {};
  return NS::PathOf(browser_->FolderId().child(it.segment));
}

// Edits only the first selected row other than ".."; the editor commits through model_->Rename and
// so reaches renameRow.
void TJamShellList::startRename() {
  std::vector<int> rows = selectedRows();
  for (int r : rows) {
    if (model_->Item(r).parentItem) continue;
    QModelIndex i = model_->index(r, 0);
    QAbstractItemView* v = CurrentView();
    selection_->setCurrentIndex(i, QItemSelectionModel::NoUpdate);
    v->edit(i);
    return;
  }
}

bool TJamShellList::renameRow(int row, const QString& text) {
  if (ReadOnly) return false;
  TJamShellListItem& it = model_->Item(row);
  const QString oldPath = fullPath(it.segment);
  browser_->ShowErrorMessages = Has(ShowOptions, TJamShellShowOption::soShowErrorMessages);
  // The browser renames the object it holds, so the row's segment is set first.
  browser_->SetObjectSegment(it.segment);
  const QString shown = browser_->Rename(text);
  // An empty result means the rename failed or was refused; false tells the model the edit did not
  // take.
  if (shown.isEmpty()) return false;
  // The row takes the browser's stored segment and shown caption rather than the typed text.
  it.segment = *browser_->ObjectSegment();
  it.caption = shown;
  model_->RowChanged(row);
  if (OnOperation) OnOperation(this, sopRename, {oldPath}, QString());
  QTimer::singleShot(0, this, [this] { sortNow(); });  // not while the editor is committing
  return true;
}

bool TJamShellList::CreateNewFolder(const QString& name, bool select) {
  const QString folderName = name.isEmpty() ? QString("New Folder") : name;
  if (browser_->FolderPath().empty()) return false;
  // MakeFolder returns an empty string on success and the reason otherwise.
  std::string why = ShellFileNames::MakeFolder(browser_->FolderPath(), Bytes(folderName));
  if (!why.empty()) {
    showError(QString("\"%1\" 폴더를 만들 수 없습니다: %2").arg(folderName, Text(why)));
    return false;
  }
  if (select) {
    // Synchronize instead of Refresh adds the new folder without rebuilding the list; the folder
    // is then found by caption.
    Synchronize();
    for (int r = 0; r < RowCount(); ++r) {
      if (model_->Item(r).parentItem || model_->Item(r).caption != folderName) continue;
      selection_->select(model_->index(r, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
      if (!ReadOnly) startRename();
      break;
    }
  }
  return true;
}

void TJamShellList::UpOneLevel() {
  if (link_) {
    // With a link the other controls are asked first, and this list goes up only when none of them
    // does.
    link_->UpOneLevel(this);
    return;
  }
  LinkMessage(kLinkUpOneLevel, nullptr, nullptr);
}

bool TJamShellList::InvokeCommand(const QString& rawVerb) {
  // Verbs are compared in lower case, and an empty verb means "default".
  const QString verb = rawVerb.isEmpty() ? QString("default") : rawVerb.toLower();
  browser_->ShowErrorMessages = Has(ShowOptions, TJamShellShowOption::soShowErrorMessages);
  browser_->OwnerReadOnly = ReadOnly;
  browser_->ShowHidden = Has(ShowOptions, TJamShellShowOption::soShowHidden);
  std::vector<int> rows = selectedRows();
  // Pasting and restoring need no selection: they act on the shown folder.
  if (rows.empty() && verb != "paste" && verb != "undelete") return false;
  // The ".." row alone accepts only the default verb, which goes up one level.
  if (rows.size() == 1 && model_->Item(rows[0]).parentItem) {
    if (verb != "default") return false;
    LinkMessage(kLinkUpOneLevel, nullptr, nullptr);
    return true;
  }
  if (verb == "rename") {
    if (ReadOnly) return false;
    // The browser asks for every other verb; rename never reaches it.
    if (OnContextMenuSelect) {
      bool execute = true;
      OnContextMenuSelect(verb, execute);
      if (!execute) return false;
    }
    startRename();  // the first selected item, however many are selected
    return true;
  }
  std::vector<std::string> segments;
  for (int r : rows)
    if (!model_->Item(r).parentItem) segments.push_back(model_->Item(r).segment);

  bool ran = false;
  if (segments.size() > 1) {
    // Several objects go to the browser as MultiObjects. A single one becomes its current object,
    // and none clears it, as paste needs.
    browser_->MultiObjects = segments;
    ran = browser_->InvokeCommand(verb);
  } else {
    browser_->SetObjectSegment(segments.empty() ? std::nullopt : std::optional<std::string>(segments[0]));
    // Opening a folder browses into it instead of launching it; the link is told and the list
    // reloads.
    if ((verb == "default" || verb == "open") && !segments.empty() && browser_->IsFolder()) {
      if (!browser_->BindToObject()) return false;
      if (link_) link_->FolderChanged(this, browser_->FolderId());
      Refresh();
      return true;
    }
    ran = browser_->InvokeCommand(verb);
  }
  if (verb == "delete" && !browser_->LastDeleted().empty()) {
    // Only what really went to the trash leaves the view and is reported,
    // also when part of the selection could not be moved.
    std::vector<int> gone;
    QStringList paths;
    for (const auto& p : browser_->LastDeleted()) {
      int row = model_->RowOf(NS::BaseName(p));
      // Only deleted paths that lay directly in this folder lose their rows, but every deleted
      // path is reported.
      if (row >= 0 && NS::DirName(p) == NS::NormalizePath(browser_->FolderPath())) gone.push_back(row);
      paths << Text(p);
    }
    model_->RemoveRows(gone);
    if (OnOperation) OnOperation(this, sopDelete | sopRemove, paths, QString());
    // A debounced Synchronize follows, as after any other change to the folder.
    restartRefreshTimer();
  } else if (ran && verb == "cut") {
    for (int r : rows) {
      // Rows cut here are marked, and Synchronize reports them once they disappear.
      model_->Item(r).cut = true;
      model_->RowChanged(r);
    }
  } else if (ran && verb == "undelete") {
    restartRefreshTimer();
  }
  return ran;
}

void TJamShellList::transferDone(int tag, int mode, const std::vector<std::string>& done, const std::string& dest) {
  restartRefreshTimer();
  if (!OnOperation || done.empty()) return;
  QStringList files;
  for (const auto& p : done) files << Text(p);
  const bool move = mode == static_cast<int>(FileTransfer::Mode::Move);
  // Drops carry kDropTag, and other transfers count as pastes that add files. For example, a move
  // from a drop gives sopMove | sopDrop.
  TJamShellOperations ops = (move ? sopMove : sopCopy) | (tag == TShellBrowser::kDropTag ? sopDrop : sopPaste | sopAdd);
  OnOperation(this, ops, files, Text(dest));
}

bool TJamShellList::DropFiles(const QMimeData* data, Qt::DropAction action, int row) {
  std::vector<std::string> sources = ShellClipboard::PathsOf(data, nullptr);
  // A ReadOnly list refuses every drop, and so does data without file paths.
  if (sources.empty() || ReadOnly) return false;
  std::string dest = browser_->FolderPath();
  if (row >= 0 && row < RowCount()) {
    const TJamShellListItem& it = model_->Item(row);
    // A drop on ".." goes to the parent folder, a drop on a folder row into that folder, and
    // anything else into the shown folder.
    if (it.parentItem) dest = NS::PathOf(browser_->FolderId().parent());
    else if (it.isFolder) dest = NS::PathOf(browser_->FolderId().child(it.segment));
  }
  if (dest.empty()) return false;
  // CreateLinkOnDrop forces a link for any drop; otherwise the drop action picks link, move or
  // copy.
  FileTransfer::Mode mode = CreateLinkOnDrop || action == Qt::LinkAction ? FileTransfer::Mode::Link
                            : action == Qt::MoveAction                    ? FileTransfer::Mode::Move
                                                                          : FileTransfer::Mode::Copy;
  browser_->ShowErrorMessages = Has(ShowOptions, TJamShellShowOption::soShowErrorMessages);
  bool started = false;
  guarded([&] { started = browser_->StartTransfer(mode, sources, dest, TShellBrowser::kDropTag); });
  return started;
}

void TJamShellList::startShellDrag() {
  std::vector<std::string> paths = SelectedPathBytes();
  if (paths.empty()) return;
  auto* drag = new QDrag(this);
  drag->setMimeData(ShellClipboard::MakeMimeData(paths, false));
  // exec blocks until the drop ends; copy is the default action.
  Qt::DropAction done = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
  if (done == Qt::IgnoreAction || !OnOperation) return;
  QStringList files;
  for (const auto& p : paths) files << Text(p);
  // Only a move reports the files as removed; a link drop reports sopDrag alone.
  TJamShellOperations ops = sopDrag | (done == Qt::MoveAction   ? unsigned(sopMove | sopRemove)
                                       : done == Qt::CopyAction ? unsigned(sopCopy)
                                                                : 0u);
  OnOperation(this, ops, files, QString());
}

void TJamShellList::wantThumbnail(int row) {
  TJamShellListItem& it = model_->Item(row);
  // The row is marked as asked even when no thumbnail will come, so it is not requested again.
  it.thumbnailAsked = true;
  if (it.isFolder || !it.isFileSystem) return;
  QByteArray suffix = QFile::encodeName(Text(it.segment)).toLower();
  int dot = suffix.lastIndexOf('.');
  // Only suffixes QImageReader can read are tried; for example, "Photo.JPG" gives "jpg".
  if (dot < 0 || !QImageReader::supportedImageFormats().contains(suffix.mid(dot + 1))) return;
  const int generation = generation_;
  const std::string segment = it.segment;
  const QSize size(ThumbnailWidth, ThumbnailHeight);
  // The result is matched by segment, not by row, because rows may be re-sorted or removed before
  // the image arrives.
  TJamThumbnailThread::Start(NS::PathOf(browser_->FolderId().child(segment)), size, this,
                             [this, generation, segment, size](const QImage& image) {
                               if (generation != generation_ || image.isNull()) return;  // stale or no picture
                               int r = model_->RowOf(segment);
                               if (r < 0) return;
                               model_->Item(r).thumbnail = Framed(image, size);
                               model_->RowChanged(r);
                             });
}

void TJamShellList::showContextMenu(const QPoint& globalPos, bool onItem) {
  if (!onItem) {
    // Without the shell's menu the control's own one is the only way to
    // reach commands such as a new folder in an empty folder.
    if (BackgroundPopupMenu) BackgroundPopupMenu->popup(globalPos);
    else if (!ShellContextMenu && PopupMenu) PopupMenu->popup(globalPos);
    return;
  }
  if (!ShellContextMenu) {
    if (PopupMenu) PopupMenu->popup(globalPos);
    return;
  }
  QMenu menu(this);
  const bool onTop = Has(ShowOptions, TJamShellShowOption::soShowContextMenuOnTop);
  // Without soShowContextMenuOnTop the control's own items come first and the shell verbs follow;
  // with it the order is reversed.
  if (PopupMenu && !onTop) {
    menu.addActions(PopupMenu->actions());
    menu.addSeparator();
  }
  const struct {
    const char* text;
    const char* verb;
  } verbs[] = {{"열기", "default"},   {"잘라내기", "cut"},      {"복사", "copy"},      {"붙여넣기", "paste"},
               {"삭제", "delete"}, {"이름 바꾸기", "rename"}, {"속성", "properties"}};
  QList<QAction*> shellActions;
  for (const auto& v : verbs) {
    QAction* a = new QAction(QString::fromUtf8(v.text), &menu);
    a->setData(QString(v.verb));
    shellActions << a;
  }
  if (PopupMenu && onTop) {
    menu.addActions(shellActions);
    menu.addSeparator();
    menu.addActions(PopupMenu->actions());
  } else {
    menu.addActions(shellActions);
  }
  QAction* chosen = menu.exec(globalPos);
  if (!chosen || !shellActions.contains(chosen)) return;  // the control's own items ran their handlers
  const QString verb = chosen->data().toString();
  // An assigned OnContextMenuSelect decides alone (InvokeCommand asks it).
  bool execute = OnContextMenuSelect || !(ReadOnly && (verb == "delete" || verb == "cut" || verb == "paste"));
  // For example, with ReadOnly set and no handler, choosing delete does nothing.
  if (execute) guarded([&] { InvokeCommand(verb); });
}

// Returns true when the key was used, so that eventFilter keeps it from the view.
bool TJamShellList::handleKey(QKeyEvent* key) {
  // While a caption is edited the keys go to the editor, not to the view.
  QAbstractItemView* v = CurrentView();
  const auto mods = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
  const int k = key->key();
  auto run = [this](const char* verb) { guarded([&] { InvokeCommand(verb); }); };
  if (k == Qt::Key_F2 && mods == 0) {
    // F2 needs a selection; rename itself then picks the first selected row.
    if (SelectedCount()) run("rename");
  } else if (k == Qt::Key_Delete && mods == 0) {
    if (!ReadOnly) run("delete");
  } else if ((k == Qt::Key_Return || k == Qt::Key_Enter) && mods == Qt::AltModifier) {
    run("properties");
  } else if (k == Qt::Key_A && mods == Qt::ControlModifier) {
    SelectAll();
  } else if (k == Qt::Key_C && mods == Qt::ControlModifier) {
    run("copy");
  } else if (k == Qt::Key_X && mods == Qt::ControlModifier) {
    if (!ReadOnly) run("cut");
  } else if (k == Qt::Key_V && mods == Qt::ControlModifier) {
    if (!ReadOnly) run("paste");
  } else if (k == Qt::Key_F5 && mods == 0) {
    guarded([this] { Refresh(); });
  } else if (k == Qt::Key_F10 && mods == Qt::ShiftModifier) {
    // Shift+F10 opens the menu at the current item's bottom-left corner, or near the viewport's
    // corner when there is no current item.
    QModelIndex i = v->currentIndex();
    QPoint p = i.isValid() ? v->visualRect(i).bottomLeft() : QPoint(1, 1);
    showContextMenu(v->viewport()->mapToGlobal(p), SelectedCount() > 0);
  } else if (k == Qt::Key_Backspace && mods == 0) {
    guarded([this] { UpOneLevel(); });
  } else if ((k == Qt::Key_Return || k == Qt::Key_Enter) && mods == 0) {
    run("default");
  } else {
    return false;
  }
  return true;
}

bool TJamShellList::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && (watched == iconView_ || watched == reportView_)) {
    // Keys the caption editor leaves unused come up to the view: the Enter
    // that ends a rename must not also open the item.
    auto* view = static_cast<QAbstractItemView*>(watched);
    for (QLineEdit* editor : view->viewport()->findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly))
      if (editor->isVisible()) return false;
    return handleKey(static_cast<QKeyEvent*>(event));
  }
  // All other events are handled only when they come from a viewport.
  if (watched != iconView_->viewport() && watched != reportView_->viewport()) return false;
  auto* view = watched == iconView_->viewport() ? static_cast<QAbstractItemView*>(iconView_) : reportView_;
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      return ownDrag(view, event);
    case QEvent::MouseButtonPress: {
      auto* m = static_cast<QMouseEvent*>(event);
      pressPos_ = m->position().toPoint();
      // A press on empty space records NoButton, so no file drag can start from there.
      pressButton_ = view->indexAt(pressPos_).isValid() ? m->button() : Qt::NoButton;
      return false;
    }
    case QEvent::MouseMove: {
      auto* m = static_cast<QMouseEvent*>(event);
      // A file drag starts only with OleDragDrop on, the pressed button still held, beyond the
      // start-drag distance, and from a selected item.
      if (!OleDragDrop || pressButton_ == Qt::NoButton || !(m->buttons() & pressButton_)) return false;
      if ((m->position().toPoint() - pressPos_).manhattanLength() < QApplication::startDragDistance()) return false;
      if (!selection_->isSelected(view->indexAt(pressPos_))) return false;
      pressButton_ = Qt::NoButton;
      startShellDrag();
      // The move is consumed so that the view does not also act on it.
      return true;
    }
    case QEvent::MouseButtonRelease:
      pressButton_ = Qt::NoButton;
      return false;
    case QEvent::MouseButtonDblClick: {
      auto* m = static_cast<QMouseEvent*>(event);
      // Consumed so that the view's own double-click handling does not also run.
      if (m->button() != Qt::LeftButton || !view->indexAt(m->position().toPoint()).isValid()) return false;
      guarded([this] { InvokeCommand("default"); });
      return true;
    }
    default:
      return false;
  }
}

// A drag the owner takes is handled here; any other goes on to the view and
// the model, which take shell file lists only.
bool TJamShellList::ownDrag(QAbstractItemView* view, QEvent* event) {
  // Without OnDragOver every drag goes on to the view and the model.
  if (!OnDragOver) return false;
  auto* drop = static_cast<QDropEvent*>(event);
  // The position is given in this widget's coordinates, as in GetItemAt.
  const QPoint pos = view->viewport()->mapTo(this, drop->position().toPoint());
  // Always a copy: a move would let the source take its rows away.
  if (!(drop->possibleActions() & Qt::CopyAction) || !OnDragOver(drop->mimeData(), drop->source(), pos)) return false;
  drop->setDropAction(Qt::CopyAction);
  drop->accept();
  if (event->type() == QEvent::Drop && OnDragDrop) {
    const QMimeData* data = drop->mimeData();
    QObject* source = drop->source();
    guarded([&] { OnDragDrop(data, source, pos); });
  }
  return true;
}

// Answers link notices. It returns 1 only when going up a level succeeded, which tells the link to
// stop asking.
int TJamShellList::LinkMessage(unsigned message, const ShellId* folder, const std::string*) {
  int answer = 0;
  guarded([&] {
    switch (message) {
      case kLinkFolderChanged:
        if (folder) {
          // The folder is set on the browser directly, so the notice is not forwarded back through
          // the link.
          browser_->SetFolderId(*folder);
          Refresh();
        }
        break;
      case kLinkSelectAll:
        SelectAll();
        break;
      case kLinkRefresh:
        Refresh();
        break;
      case kLinkRefreshLater:
        restartRefreshTimer();
        break;
      case kLinkUpOneLevel: {
        ShellId from = browser_->FolderId();
        // At the top there is no parent, so the answer stays 0 and another control or the sender
        // may act.
        if (!browser_->MoveToParent()) break;
        Refresh();
        if (link_) link_->FolderChanged(this, browser_->FolderId());
        // Selects the folder just left, found by its last id segment, so the view shows where it
        // came from.
        int row = model_->RowOf(from.last());
        if (row >= 0) selection_->setCurrentIndex(model_->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        answer = 1;
        break;
      }
      default:
        break;
    }
  });
  return answer;
}

}  // namespace mirvanel
