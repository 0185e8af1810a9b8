// The stored folder tree and the file list: building the tree from the
// blog's categories, the list's three modes, sorting, hints, the two pop-up
// menus, login, refresh, up, search and the folder commands.
#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QListView>
#include <QMenu>
#include <QTreeView>
#include <QTreeWidget>

#include "client/dialogs/MessageBoxes.h"
#include "client/dialogs/Tfrmdelete.h"
#include "client/login/BackgroundCall.h"
#include "client/login/Tfrmlogin.h"
#include "client/main/FileListModel.h"
#include "client/main/KeyCommandFilter.h"
#include "client/main/StoredFolderTree.h"
#include "client/main/Tfrmmain.h"
#include "client/widgets/InputQueryEx.h"
#include "client/widgets/Tadvlistview2.h"
#include "common/TextHelpers.h"
#include "engine/TSimpleConfig.h"
#include "engine/Tseedread.h"
#include "engine/Ttistory.h"
#include "platform/shell/ShellIconCache.h"

namespace mirvanel {

namespace {

constexpr int kIdRole = Qt::UserRole;
constexpr int kNameRole = Qt::UserRole + 1;
constexpr int kHintDelayMs = 700;
constexpr int kSizeWidth = 120;
constexpr int kDateWidth = 150;
const char* const kSeedShownText = "알맹이파일 보기상태입니다. 폴더를 직접 선택해주세요.";
const char* const kSearchShownText = "검색결과 상태입니다. 폴더를 직접 선택해주세요.";

// Reads the category id kept under kIdRole, or an empty string for a null node; the folder
// commands treat the id "0" as the folder that cannot be renamed, moved or deleted.
std::string NodeId(const QTreeWidgetItem* node) {
  return node ? node->data(0, kIdRole).toString().toStdString() : std::string();
}

// Joins the display texts from the node up to, but not including, the top-level item. For example,
// top > A > B gives "A/B", and the top item itself gives an empty path.
QString NodePath(const QTreeWidgetItem* node) {
  QStringList parts;
  for (; node && node->parent(); node = node->parent()) parts.prepend(node->text(0));
  return parts.join('/');
}

// Counts the node's ancestors, so the top item is 0, its children 1 and their children 2. N7Click
// refuses to add a folder under level 2.
int NodeLevel(const QTreeWidgetItem* node) {
  int level = 0;
  for (; node && node->parent(); node = node->parent()) ++level;
  return level;
}

// Wide enough for a whole date in the list's font: fonts here are wider
// than the one the fixed width was chosen for.
int DateColumnWidth(const QFontMetrics& fm) {
  // Measures the text DateText gives for one fixed sample value and adds 16 pixels of padding. The
  // result never goes below kDateWidth.
  return std::max(kDateWidth, fm.horizontalAdvance(FileListModel::DateText(46000.99)) + 16);
}

// Recursively copies a built folder node and all its children into tree items, each with the same
// folder icon. The display text and the category name are stored separately, because the delete
// dialog shows the kNameRole name, not the text.
void AddNodes(QTreeWidgetItem* item, const StoredFolderNode& node, const QIcon& icon) {
  item->setText(0, QString::fromStdString(node.text));
  item->setIcon(0, icon);
  item->setData(0, kIdRole, QString::fromStdString(node.category.id));
  item->setData(0, kNameRole, QString::fromStdString(node.category.name));
  for (const auto& child : node.children) AddNodes(new QTreeWidgetItem(item), *child, icon);
}

}  // namespace

// --- Building the list and the tree ---

void Tfrmmain::BuildFileList() {
  // The model must exist before the view and the header setup, since the header's sections come
  // from the model's columns.
  fileModel_ = new FileListModel(this);
  fileModel_->SetSizeStyle(settings_.c_viewfilesize);
  files_ = new Tadvlistview2;
  files_->setObjectName("files");
  files_->SetModel(fileModel_);
  QHeaderView* header = files_->ReportView()->header();
  header->setStretchLastSection(false);
  header->setSectionsClickable(true);
  header->setSortIndicatorShown(true);
  header->resizeSection(1, kSizeWidth);
  header->resizeSection(2, DateColumnWidth(header->fontMetrics()));
  // A header click flips that column's sort direction. Unlike N19Click, it does not store the
  // direction in the settings.
  connect(header, &QHeaderView::sectionClicked, this, &Tfrmmain::filesColumnClick);
  connect(fileModel_, &FileListModel::RowsAppended, this, &Tfrmmain::StoredRowsAppended);
  SetSearchColumn(false);
  // Both view styles share one model and selection, so drag, context menu and double click are
  // wired to each view.
  for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(files_->ReportView()),
                                  static_cast<QAbstractItemView*>(files_->IconView())}) {
    view->setDragEnabled(true);
    view->setDragDropMode(QAbstractItemView::DragOnly);
    view->setDefaultDropAction(Qt::MoveAction);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view, &QWidget::customContextMenuRequested, this,
            [this, view](const QPoint& at) { pmfiles_->popup(view->viewport()->mapToGlobal(at)); });
    connect(view, &QAbstractItemView::doubleClicked, this, &Tfrmmain::filesDblClick);
  }
  connect(files_->SelectionModel(), &QItemSelectionModel::selectionChanged, this, &Tfrmmain::UpdateFileCommands);
  connect(files_, &Tadvlistview2::OnHint, this, &Tfrmmain::filesHint);
  const int style = settings_.filesviewstyle;
  // Stored styles outside 0..3 fall back to 3. For example, a saved value of 7 shows style 3.
  files_->SetViewStyle(static_cast<TViewStyle>(style >= 0 && style <= 3 ? style : 3));

  // The tree only accepts drops, never starts drags. InstallDrops below handles what is dropped.
  folders_->setDragDropMode(QAbstractItemView::DropOnly);
  folders_->viewport()->setAcceptDrops(true);
  folders_->setIconSize(QSize(16, 16));
  // Changing the current folder reloads the list and also refreshes which folder commands are
  // enabled.
  connect(folders_, &QTreeWidget::currentItemChanged, this, [this] {
    foldersChange();
    pmfoldersPopup();  // the folder keys follow the selection too
  });
  // A double click reloads even when the folder did not change, which currentItemChanged would not
  // do.
  connect(folders_, &QTreeWidget::itemDoubleClicked, this, [this] { foldersChange(); });
  // Back from a search or a seed by clicking the folder that stayed selected.
  connect(folders_, &QTreeWidget::itemClicked, this, [this] {
    if (listMode_ != ListMode::Folder) foldersChange();
  });
  connect(pmfiles_, &QMenu::aboutToShow, this, &Tfrmmain::pmfilesPopup);
  connect(pmfolders_, &QMenu::aboutToShow, this, &Tfrmmain::pmfoldersPopup);

  // The pop-up menus' keys work where their control has the focus.
  const auto scope = [this](QMenu* menu, QWidget* owner) {
    std::vector<QMenu*> menus{menu};
    while (!menus.empty()) {
      QMenu* m = menus.back();
      menus.pop_back();
      for (QAction* a : m->actions()) {
        if (a->menu()) menus.push_back(a->menu());
        if (a->isSeparator() || a->shortcut().isEmpty()) continue;
        // Taking the action off the window keeps it from also firing while focus is elsewhere.
        removeAction(a);
        owner->addAction(a);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
      }
    }
  };
  scope(pmfiles_, files_);
  scope(pmfolders_, folders_);
  new KeyCommandFilter(folders_, Command("N7")->shortcut(), Command("N7"));
  InstallDrops();
  // Sets the commands' initial state before any selection or folder exists.
  UpdateFileCommands();
}

// Clears the tree and list first, then runs LoadCategories on the BackgroundCall worker. The tree
// is built in the finishing callback. `then` runs after the build, or after the error message, so
// a caller's reselection finds nothing when loading failed and the tree stayed empty.
void Tfrmmain::ReloadTree(std::function<void()> then) {
  // When a call is already running, nothing is cleared and `then` is never run.
  if (FolderCallRunning()) return;  // one blog call of the window at a time
  folders_->clear();
  ShowRows(ListMode::Folder, {});
  if (!folderCall_) folderCall_ = std::make_unique<BackgroundCall>(this);
  // The shared string outlives both lambdas, so the worker can write the error and the finishing
  // callback can read it.
  auto error = std::make_shared<std::string>();
  Ttistory* account = tistory_.get();
  // The busy cursor is restored in the finishing callback, or right away when Start reports it did
  // not start.
  QApplication::setOverrideCursor(Qt::BusyCursor);
  const bool started = folderCall_->Start([account, error] { account->LoadCategories(*error); },
                                          [this, error, then = std::move(then)] {
                                            QApplication::restoreOverrideCursor();
                                            if (!error->empty())
                                              MessageBoxes::Error(this, QString::fromStdString(*error));
                                            else
                                              BuildTree(tistory_->Categories());
                                            if (then) then();
                                          });
  if (!started) QApplication::restoreOverrideCursor();
}

bool Tfrmmain::FolderCallRunning() const { return folderCall_ && folderCall_->Running(); }

// Clears again and leaves the tree empty with the commands unchanged when the categories build no
// root.
void Tfrmmain::BuildTree(const std::vector<Tcategory>& categories) {
  folders_->clear();
  const std::unique_ptr<StoredFolderNode> root = BuildStoredFolderTree(categories);
  if (!root) return;
  ShellIconCache& icons = ShellIconCache::instance();
  const QIcon icon = icons.icon(icons.folderIconIndex());
  // Redrawing is paused while the whole tree is filled and expanded.
  folders_->setUpdatesEnabled(false);
  auto* top = new QTreeWidgetItem(folders_);
  AddNodes(top, *root, icon);
  folders_->expandAll();
  // The tree was just cleared, so this always changes the current item; through currentItemChanged
  // it loads the top folder's files.
  folders_->setCurrentItem(top);
  // These commands need a built tree, so they are enabled only once one exists.
  for (const char* name : {"TBItem1", "TBItem9", "TBItem4", "TBItem26", "TBItem33"}) {
    if (QAction* a = Command(name)) a->setEnabled(true);
  }
  if (QWidget* view = findChild<QWidget*>("TBSubmenuItem8Button")) view->setEnabled(true);
  folders_->setUpdatesEnabled(true);
}

// Depth-first pre-order search comparing whole paths case-insensitively; the first match wins. An
// empty path matches the start node itself.
QTreeWidgetItem* Tfrmmain::FindNodeByPath(QTreeWidgetItem* start, const QString& path) const {
  if (!start) return nullptr;
  if (NodePath(start).compare(path, Qt::CaseInsensitive) == 0) return start;
  for (int i = 0; i < start->childCount(); ++i)
    if (QTreeWidgetItem* found = FindNodeByPath(start->child(i), path)) return found;
  return nullptr;
}

// The same depth-first search, matching the stored category id exactly.
QTreeWidgetItem* Tfrmmain::FindNodeById(QTreeWidgetItem* start, const std::string& id) const {
  if (!start) return nullptr;
  if (NodeId(start) == id) return start;
  for (int i = 0; i < start->childCount(); ++i)
    if (QTreeWidgetItem* found = FindNodeById(start->child(i), id)) return found;
  return nullptr;
}

// --- The list's three modes ---

void Tfrmmain::foldersChange() {
  // Lists the current folder's stored files through Ttistory. The cursor is restored on both the
  // error path and the success path.
  QTreeWidgetItem* node = folders_->currentItem();
  if (!node) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  std::vector<FileListRow> rows;
  try {
    tistory_->ListCategoryFiles(NodeId(node));
    // Each record becomes a row with no folder text and seedIndex -1, marking it as a stored file.
    for (Tfilerec& file : tistory_->FileList()) rows.push_back(FileListRow{std::move(file), {}, -1});
  } catch (const ESqliteError& e) {
    QApplication::restoreOverrideCursor();
    MessageBoxes::Error(this, QString::fromUtf8(e.what()));
    return;
  }
  ShowRows(ListMode::Folder, std::move(rows));
  QApplication::restoreOverrideCursor();
}

// All three list modes are filled through here: the mode is set, widths are kept, rows are
// replaced, the saved sort is reapplied and the commands are refreshed.
void Tfrmmain::ShowRows(ListMode mode, std::vector<FileListRow> rows) {
  // Leaving seed mode drops the window's reference to the opened seed.
  if (mode != ListMode::Seed) ReleaseOpenedSeed();
  files_->HideHint();
  listMode_ = mode;
  previewIndex_ = -1;  // the rows the preview counted from are gone
  // Widths the user gave survive the refill.
  QHeaderView* header = files_->ReportView()->header();
  // The count checks cover a header that has fewer sections than the defaults assume.
  const int sizeWidth = header->count() > 1 ? header->sectionSize(1) : kSizeWidth;
  const int dateWidth = header->count() > 2 ? header->sectionSize(2) : DateColumnWidth(header->fontMetrics());
  // The folder column width is saved only while the search column is shown; SetSearchColumn
  // restores it.
  if (fileModel_->SearchColumn()) folderColumnWidth_ = header->sectionSize(3);
  fileModel_->SetSizeStyle(settings_.c_viewfilesize);
  // Measured before the rows are moved into the model. A result of 0, for an empty list, keeps the
  // previous width.
  const int listWidth = ListColumnWidth(rows);
  if (listWidth > 0) files_->SetListColumnWidth(listWidth);
  fileModel_->SetRows(std::move(rows), mode == ListMode::Search);
  header->resizeSection(1, sizeWidth);
  header->resizeSection(2, dateWidth);
  SetSearchColumn(mode == ListMode::Search);
  // Any sort picked by clicking a header is replaced by the saved one on every refill.
  ApplySavedSort();
  UpdateFileCommands();
}

// The width of the list style's columns: "g" wide per character of the
// longest name plus room for the icon, and never narrower than that name
// itself (Korean letters are wider than "g"). 0 when there are no rows.
int Tfrmmain::ListColumnWidth(std::span<const FileListRow> rows) const {
  // Example: the longest name has 10 letters, "g" is 7 px wide and the name itself measures 90 px.
  // The width is then max(70, 90) + 40 = 130.
  const std::string* name = nullptr;
  const std::size_t letters = FileListModel::LongestName(rows, &name);
  if (!name) return 0;
  const QFontMetrics fm = files_->IconView()->fontMetrics();
  return std::max(fm.horizontalAdvance(QLatin1Char('g')) * static_cast<int>(letters),
                  fm.horizontalAdvance(QString::fromStdString(*name))) +
         40;
}

void Tfrmmain::SetSearchColumn(bool shown) {
  QHeaderView* header = files_->ReportView()->header();
  header->setSectionResizeMode(QHeaderView::Interactive);
  // With fewer than three sections only the resize mode is set, and the first column is not
  // stretched.
  if (header->count() < 3) return;
  // Sections that were collapsed to zero width get their default width back.
  if (header->sectionSize(1) <= 0) header->resizeSection(1, kSizeWidth);
  if (header->sectionSize(2) <= 0) header->resizeSection(2, DateColumnWidth(header->fontMetrics()));
  if (shown && header->count() > 3) header->resizeSection(3, folderColumnWidth_);
  FitFirstColumn();
}

// The first column takes what the others leave.
void Tfrmmain::FitFirstColumn() { files_->ReportView()->header()->setSectionResizeMode(0, QHeaderView::Stretch); }

// A saved key outside 0..3 becomes column 0. Only that column's direction is taken from the
// settings.
void Tfrmmain::ApplySavedSort() {
  const int key = settings_.c_SortColumn;
  sortKey_ = key >= 0 && key <= 3 ? key : 0;
  sortDescending_[sortKey_] = settings_.c_SortColumnorder;
  SortFiles();
}

// Each column keeps its own direction flag. The model is sorted first, then the header indicator
// is set to match.
void Tfrmmain::SortFiles() {
  fileModel_->Sort(sortKey_, sortDescending_[sortKey_]);
  files_->ReportView()->header()->setSortIndicator(
      sortKey_, sortDescending_[sortKey_] ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void Tfrmmain::filesColumnClick(int column) {
  if (column < 0 || column > 3) return;
  sortKey_ = column;
  sortDescending_[column] = !sortDescending_[column];
  SortFiles();
}

// The column comes from the sending action's data. Unlike a header click, the choice is saved to
// the settings.
void Tfrmmain::N19Click() {
  auto* action = qobject_cast<QAction*>(sender());
  if (!action) return;
  const int key = action->data().toInt();
  if (key < 0 || key > 3) return;
  sortKey_ = key;
  sortDescending_[key] = !sortDescending_[key];
  settings_.c_SortColumn = key;
  settings_.c_SortColumnorder = sortDescending_[key];
  SortFiles();
}

void Tfrmmain::ShowSeedList(Tseedread* seed) {
  if (!seed) {
    ReleaseOpenedSeed();
    if (listMode_ == ListMode::Seed) ShowRows(ListMode::Folder, {});
    return;
  }
  // The reference is taken before ReleaseOpenedSeed, so showing the seed that is already open does
  // not release its last reference.
  seed->AddRef();
  std::vector<FileListRow> rows;
  const auto& entries = seed->Content().files;
  for (size_t i = 0; i < entries.size(); ++i) {
    FileListRow row;
    // A seed row's ID and seedIndex are both its position in the seed's file entries.
    row.file.ID = static_cast<std::int32_t>(i);
    row.file.filename = entries[i].name;
    row.file.size = entries[i].size;
    row.file.wdate = entries[i].date;
    row.file.rcount = entries[i].partCount;
    row.seedIndex = static_cast<int>(i);
    rows.push_back(std::move(row));
  }
  ReleaseOpenedSeed();
  openedSeed_ = seed;
  ShowRows(ListMode::Seed, std::move(rows));
}

// The member is cleared before Release, so anything reached from Release sees no opened seed.
void Tfrmmain::ReleaseOpenedSeed() {
  if (!openedSeed_) return;
  Tseedread* seed = openedSeed_;
  openedSeed_ = nullptr;
  seed->Release();
}

// --- The shared view of the list ---

int Tfrmmain::FileCount() const { return fileModel_ ? fileModel_->Count() : 0; }

const FileListRow* Tfrmmain::RowAt(int row) const { return fileModel_ ? fileModel_->Row(row) : nullptr; }

// Returns one row number per selected row, sorted ascending whatever order the rows were selected
// in.
std::vector<int> Tfrmmain::SelectedRows() const {
  std::vector<int> rows;
  if (!files_) return rows;
  for (const QModelIndex& i : files_->SelectionModel()->selectedRows()) rows.push_back(i.row());
  std::sort(rows.begin(), rows.end());
  return rows;
}

int Tfrmmain::CurrentRow() const {
  if (!files_) return -1;
  const QModelIndex current = files_->SelectionModel()->currentIndex();
  return current.isValid() ? current.row() : -1;
}

// Rows that RowAt rejects are ignored. Otherwise the selection is replaced by the whole row, which
// becomes current and is scrolled into view in the view style now shown.
void Tfrmmain::SelectRow(int row) {
  if (!RowAt(row)) return;
  const QModelIndex at = fileModel_->index(row, 0);
  files_->SelectionModel()->setCurrentIndex(
      at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  files_->CurrentView()->scrollTo(at);
}

std::string Tfrmmain::SelectedCategoryId() const { return NodeId(folders_->currentItem()); }

QString Tfrmmain::SelectedCategoryName() const {
  QTreeWidgetItem* node = folders_->currentItem();
  return node ? node->data(0, kNameRole).toString() : QString();
}

QString Tfrmmain::SelectedFolderPath() const { return NodePath(folders_->currentItem()); }

// Uploading needs a selected folder and the folder mode, not search or seed results.
bool Tfrmmain::CanUpload() const { return folders_->currentItem() && listMode_ == ListMode::Folder; }

// --- Hints, double click, select all ---

void Tfrmmain::filesHint(Tadvlistview2*, Tmyhintwindow* hint, const QModelIndex& item) {
  // Builds the hint from the row's name, size and date.
  const FileListRow* row = RowAt(item.row());
  if (!row) return;
  QStringList& lines = hint->Lines();
  lines << QStringLiteral("파일이름: %1").arg(QString::fromStdString(row->file.filename))
        << QStringLiteral("파일크기: %1").arg(FileListModel::SeparatedSize(row->file.size))
        << QStringLiteral("날짜: %1").arg(FileListModel::DateText(row->file.wdate));
  // Seed rows are built without a category, so they get no folder line.
  if (listMode_ != ListMode::Seed)
    lines << QStringLiteral("저장된 폴더: %1")
                 .arg(QString::fromStdString(tistory_->CategoryNameById(row->file.categoryid)));
  hint->ShowHint(item, QPixmap(), kHintDelayMs, 0);
}

void Tfrmmain::filesDblClick() {
  files_->HideHint();
  if (settings_.c_dblclick_preview) PreviewSelected();
}

void Tfrmmain::N30Click() { files_->CurrentView()->selectAll(); }

// --- Pop-up menus ---

void Tfrmmain::UpdateFileCommands() {
  // Stored-file commands are visible only outside seed mode and seed commands only inside it. Each
  // is enabled by the selection count, by the local frame path, or by the current folder.
  const int n = static_cast<int>(SelectedRows().size());
  const bool seed = listMode_ == ListMode::Seed;
  const bool frame = !LocalFramePath().isEmpty();
  const auto set = [this](const char* name, bool visible, bool enabled) {
    if (QAction* a = Command(name)) {
      a->setVisible(visible);
      a->setEnabled(enabled);
    }
  };
  for (const char* name : {"N1", "N30", "N10"}) set(name, true, true);
  // The stored-file group.
  set("N2", !seed, !seed && n > 0);
  set("N24", !seed, !seed && frame && n > 0);
  set("N6", !seed, !seed && n > 0);
  set("N4", !seed, !seed && CanUpload());
  set("N36", !seed, !seed && CanUpload());
  set("N3", !seed, !seed && n > 0);
  set("N12", !seed, !seed && n > 0);
  set("N11", !seed, !seed && n == 1);
  set("N35", !seed, !seed && n == 1);
  set("N13", !seed, !seed && folders_->currentItem());
  set("N15", !seed, !seed);
  set("N27", !seed, !seed && !frame);
  // The seed group.
  set("N28", seed, seed && n > 0);
  set("N29", seed, seed && frame && n > 0);
  set("N34", seed,
      seed && openedSeed_ && (!openedSeed_->Title().empty() || !openedSeed_->Description().empty()));
  set("N37", seed, seed);
  // Both repeat items show the same c_music_repeat setting.
  for (const char* name : {"N15", "N37"})
    if (QAction* a = Command(name)) a->setChecked(settings_.c_music_repeat);
  // Overrides the earlier enabling: N1 works in seed mode, or when exactly one row is selected.
  // With two rows selected in a folder, it is disabled.
  if (QAction* a = Command("N1")) a->setEnabled(seed || n == 1);
}

void Tfrmmain::pmfilesPopup() {
  UpdateFileCommands();
  files_->HideHint();
}

// The menu opens on the selected folder (a right click selects first), and
// the selection cannot change while it is open.
QTreeWidgetItem* Tfrmmain::PopupFolder() const { return folders_->currentItem(); }

// N7 and N18 need any selected folder; the rename, move and delete items also need an id other
// than "0".
void Tfrmmain::pmfoldersPopup() {
  QTreeWidgetItem* node = folders_->currentItem();
  const bool selected = node != nullptr;
  const bool notRoot = selected && NodeId(node) != "0";
  for (const char* name : {"N7", "N18"}) Command(name)->setEnabled(selected);
  for (const char* name : {"N14", "N23", "N25", "N8"}) Command(name)->setEnabled(notRoot);
}

// --- Login, refresh, up, search ---

void Tfrmmain::TBItem3Click() {
  // login_ points at the local dialog only while exec runs, so a second click during the login
  // does nothing.
  if (!tistory_ || login_) return;
  Tfrmlogin login(*tistory_, this);
  login_ = &login;
  const bool accepted = login.exec() == QDialog::Accepted;
  login_ = nullptr;
  // Only a login the blog accepted replaces what the window shows.
  if (accepted && !released_) ReloadTree();
  RefreshInfoBar();
}

// Reloads the tree, then selects the folder with the same id again. That selection lists its files
// through currentItemChanged.
void Tfrmmain::TBItem1Click() {
  if (listMode_ == ListMode::Seed) {
    MessageBoxes::Error(this, QString::fromUtf8(kSeedShownText));
    return;
  }
  if (FolderCallRunning()) return;
  const std::string id = SelectedCategoryId();
  ReloadTree([this, id] {
    if (QTreeWidgetItem* node = FindNodeById(folders_->topLevelItem(0), id)) folders_->setCurrentItem(node);
  });
}

void Tfrmmain::TBItem9Click() {
  if (listMode_ == ListMode::Seed) {
    MessageBoxes::Error(this, QString::fromUtf8(kSeedShownText));
    return;
  }
  if (listMode_ == ListMode::Search) {
    MessageBoxes::Error(this, QString::fromUtf8(kSearchShownText));
    return;
  }
  QTreeWidgetItem* node = folders_->currentItem();
  // The top item has no parent, so going up from it does nothing.
  if (node && node->parent()) folders_->setCurrentItem(node->parent());
}

void Tfrmmain::TBItem26Click() {
  // An empty tree means nothing has been loaded yet, so there is nothing to search.
  if (folders_->topLevelItemCount() == 0) {
    MessageBoxes::Error(this, QStringLiteral("먼저 로그인을 해주세요."));
    return;
  }
  QString text = QString::fromStdString(settings_.c_lastkeyword.get());
  if (!InputQueryEx(QStringLiteral("검색어"),
                    QStringLiteral("검색어를 입력해 주세요.\r\n(단어사이의 빈칸은 AND 검색입니다.)\r\n한글 문자인코딩이 "
                                   "바뀌어 0.9.9.2 이전 버젼사용자분들은 \"파일목록 가져오기\"로 목록을 새로한번 "
                                   "업데이트 해주셔야 정상적인 검색이 가능합니다."),
                    text, this))
    return;
  // Only trimmed, non-empty words are searched and saved as the last keyword.
  const std::string words = text.trimmed().toStdString();
  if (words.empty()) return;
  settings_.c_lastkeyword.set(words);
  std::vector<FileListRow> rows;
  try {
    tistory_->SearchFiles(words);
    // Search rows carry their folder's name, which the extra search column shows.
    for (Tfilerec& file : tistory_->FileList()) {
      std::string folder = tistory_->CategoryNameById(file.categoryid);
      rows.push_back(FileListRow{std::move(file), std::move(folder), -1});
    }
  } catch (const ESqliteError& e) {
    MessageBoxes::Error(this, QString::fromUtf8(e.what()));
    return;
  }
  ShowRows(ListMode::Search, std::move(rows));
}

// --- Folder commands: the blog's admin forms on a worker, then a refresh ---

void Tfrmmain::RunFolderCall(std::function<bool()> work) {
  // Runs one folder command on the worker. ok is shared so the worker's result reaches the
  // finishing callback. The tree is then rebuilt through TBItem1Click.
  if (FolderCallRunning()) return;
  if (!folderCall_) folderCall_ = std::make_unique<BackgroundCall>(this);
  auto ok = std::make_shared<bool>(false);
  QApplication::setOverrideCursor(Qt::BusyCursor);
  folderCall_->Start([work = std::move(work), ok] { *ok = work(); },
                     [this, ok] {
                       QApplication::restoreOverrideCursor();
                       if (!*ok) MessageBoxes::Error(this, QString::fromUtf8(Ttistory::kRefusedText));
                       // Rebuilt in any case: the blog may have taken part of it.
                       TBItem1Click();
                     });
}

void Tfrmmain::N7Click() {
  QTreeWidgetItem* node = PopupFolder();
  if (!node) return;
  // Example: a grandchild of the top item is level 2 and cannot get a child folder.
  if (NodeLevel(node) >= 2) {
    MessageBoxes::Error(this, QStringLiteral("폴더는 하위 2단계 까지만 허용됩니다."));
    return;
  }
  QString text;
  if (!InputQueryEx(QStringLiteral("폴더이름"), QStringLiteral("새로 생성할 폴더이름을 입력해주세요."), text, this) ||
      text.isEmpty())
    return;
  const std::string name = text.toStdString();
  // Duplicates are checked case-insensitively against the display texts of the folder's direct
  // children.
  for (int i = 0; i < node->childCount(); ++i) {
    if (EqualsNoCase(node->child(i)->text(0).toStdString(), name)) {
      MessageBoxes::Error(this, QStringLiteral("하위폴더에 같은 이름이 있습니다"));
      return;
    }
  }
  Ttistory* account = tistory_.get();
  // The id and name are copied into the lambda, so the worker never touches tree items.
  RunFolderCall([account, parent = NodeId(node), name] { return account->AddCategory(parent, name); });
}

// Offers the current name for editing. The "0" folder and an empty name are refused without a
// message.
void Tfrmmain::N14Click() {
  QTreeWidgetItem* node = PopupFolder();
  if (!node || NodeId(node) == "0") return;
  QString text = node->text(0);
  if (!InputQueryEx(QStringLiteral("폴더이름"), QStringLiteral("새로운 폴더이름을 입력해주세요."), text, this) ||
      text.isEmpty())
    return;
  const std::string name = text.toStdString();
  Ttistory* account = tistory_.get();
  RunFolderCall([account, id = NodeId(node), name] { return account->RenameCategory(id, name); });
}

void Tfrmmain::N23Click() {
  auto* action = qobject_cast<QAction*>(sender());
  QTreeWidgetItem* node = PopupFolder();
  if (!node || NodeId(node) == "0") return;
  // Action data 1 moves down; any other value, or a sender that is not an action, moves up.
  const std::string direction = action && action->data().toInt() == 1 ? "down" : "up";
  Ttistory* account = tistory_.get();
  RunFolderCall([account, id = NodeId(node), text = node->text(0).toStdString(), direction] {
    return account->MoveCategory(id, text, direction);
  });
}

void Tfrmmain::N8Click() {
  QTreeWidgetItem* node = PopupFolder();
  if (!node) return;
  if (NodeId(node) == "0") {
    MessageBoxes::Error(this, QStringLiteral("이 폴더는 삭제할 수 없습니다."));
    return;
  }
  // Only folders without subfolders can be deleted, and only after the delete dialog is accepted.
  if (node->childCount() > 0) {
    MessageBoxes::Error(this, QStringLiteral("하위폴더가 있어 삭제할 수 없습니다."));
    return;
  }
  Tfrmdelete dialog(this);
  dialog.SetTitle(QStringLiteral("\"%1\" 폴더삭제하기").arg(node->data(0, kNameRole).toString()));
  if (dialog.exec() != QDialog::Accepted) return;
  Ttistory* account = tistory_.get();
  RunFolderCall([account, id = NodeId(node)] { return account->DeleteCategory(id); });
}

void Tfrmmain::N18Click() {
  if (!PopupFolder() || !tistory_) return;
  std::string base;
  // Opens the base address derived from the account's login URL.
  GetBaseURL(tistory_->Account().loginurl, base);
  OpenBlogPage(QString::fromStdString(base));
}

}  // namespace mirvanel
