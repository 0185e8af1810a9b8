/*
 * A local-folder browser pane: a shell tree beside a path box and a shell file list, with a pop-up
 * menu of file commands. The path box keeps the folder history, each entry's text paired with its
 * raw path bytes under kBytesRole so names that are not UTF-8 survive; LoadHistory and SaveHistory
 * move it to and from folder.dat. Going to a folder through the box, or the list populating a new
 * one, updates shownPath_ and the box text. Stored-file rows dropped from the StoredFiles widget
 * onto the tree or list ask for a download and then call DownloadToFolder. LinkShell joins tree
 * and list to the shell link, which the constructor does not do.
 */
#include "client/localfolder/Tframefolder.h"

#include <sys/stat.h>

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "client/dialogs/MessageBoxes.h"
#include "client/localfolder/FolderHistory.h"
#include "client/main/FileListRow.h"
#include "engine/TSimpleConfig.h"
#include "platform/Folders.h"
#include "platform/shell/ShellNamespace.h"
#include "shellbrowser/TJamShellLink.h"
#include "shellbrowser/TJamShellList.h"
#include "shellbrowser/TJamShellTree.h"

namespace mirvanel {

namespace {

// Item data role that holds a history entry's original path bytes.
constexpr int kBytesRole = Qt::UserRole;

// Decodes as UTF-8 with the explicit length, so the whole byte string is used.
QString Text(const std::string& bytes) { return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())); }

// The frame's own commands report errors in the program's message boxes.
void Guarded(QWidget* parent, const std::function<void()>& action) {
  RunShellGuarded(action, [parent](const QString& text) { MessageBoxes::Error(parent, text); });
}

}  // namespace

Tframefolder::Tframefolder(QWidget* owner) : QWidget(owner) {
  setObjectName("framefolder");
  TSimpleConfig& settings = TSimpleConfig::Instance();
  BuildMenu();

  splitter2_ = new QSplitter(Qt::Horizontal, this);
  splitter2_->setObjectName("Splitter2");
  splitter2_->setChildrenCollapsible(false);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(splitter2_);

  tree_ = new TJamShellTree;
  tree_->setObjectName("JamShellTree1");
  tree_->SetRootedAt(TJamShellFolder::SF_DESKTOP);
  tree_->ShellContextMenu = false;
  // Deep folders scroll sideways instead of losing their names.
  tree_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  tree_->header()->setStretchLastSection(false);
  // Both views accept only drags that AcceptsDrag approves; the drop position then picks the
  // target folder.
  tree_->OnDragOver = [this](const QMimeData* data, QObject* source, const QPoint&) { return AcceptsDrag(data, source); };
  tree_->OnDragDrop = [this](const QMimeData*, QObject*, const QPoint& pos) { JamShellTree1DragDrop(pos); };
  splitter2_->addWidget(tree_);

  panel6_ = new QWidget;
  panel6_->setObjectName("Panel6");
  auto* panelLayout = new QVBoxLayout(panel6_);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  panelLayout->setSpacing(0);
  toolbar3_ = new QToolBar;
  toolbar3_->setObjectName("TBToolbar3");
  toolbar3_->setMovable(false);
  toolbar3_->setFloatable(false);
  toolbar3_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  folderbox_ = new QComboBox;
  folderbox_->setObjectName("folderbox");
  folderbox_->setEditable(true);
  folderbox_->setCompleter(nullptr);
  folderbox_->setInsertPolicy(QComboBox::NoInsert);
  QFont boxFont = folderbox_->font();
  boxFont.setPointSize(10);
  folderbox_->setFont(boxFont);
  // As wide as the panel leaves beside "이동", whatever its width.
  folderbox_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Filtered on the box and on its line edit, as Return may reach either; eventFilter turns it
  // into TBItem2Click.
  folderbox_->installEventFilter(this);
  folderbox_->lineEdit()->installEventFilter(this);
  toolbar3_->addWidget(folderbox_)->setObjectName("TBControlItem3");
  TBItem2_ = toolbar3_->addAction(style()->standardIcon(QStyle::SP_ArrowForward), QStringLiteral("이동"));
  TBItem2_->setObjectName("TBItem2");
  connect(TBItem2_, &QAction::triggered, this, [this] { TBItem2Click(); });
  panelLayout->addWidget(toolbar3_);

  list_ = new TJamShellList;
  list_->setObjectName("JamShellList1");
  list_->ShellContextMenu = false;
  list_->SetViewStyle(settings.c_shellviewstyle);
  list_->PopupMenu = pM3_;
  list_->OnPopulated = [this] { JamShellList1Change(); };
  list_->OnChange = [this] { pM3Popup(); };  // the menu's shortcuts follow the selection too
  list_->OnDragOver = [this](const QMimeData* data, QObject* source, const QPoint&) { return AcceptsDrag(data, source); };
  list_->OnDragDrop = [this](const QMimeData*, QObject*, const QPoint& pos) { JamShellList1DragDrop(pos); };
  // The menu's shortcuts work while the list (or its editor) has the focus.
  for (QAction* a : pM3_->actions()) {
    if (a->shortcut().isEmpty()) continue;
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    list_->addAction(a);
  }
  panelLayout->addWidget(list_, 1);
  splitter2_->addWidget(panel6_);
  splitter2_->setStretchFactor(1, 1);
  const int treeWidth = settings.c_shellwidth;
  // The list gets what is left of the frame's current width, at least 1 pixel; e.g. 800 wide with
  // a 250 tree gives 550.
  splitter2_->setSizes({treeWidth, std::max(1, width() - treeWidth)});

  link_ = new TJamShellLink(this);
  link_->setObjectName("JamShellLink1");

  // The history loads with shownPath_ still empty, so the box text starts blank.
  LoadHistory(DataFolder() + "/folder.dat");
  // Sets the menu's enabled states before it is first shown, since its shortcuts are already live
  // on the list.
  pM3Popup();
}

Tframefolder::~Tframefolder() = default;

QAction* Tframefolder::AddItem(QMenu* menu, const char* name, const QString& caption, const QKeySequence& shortcut,
                               void (Tframefolder::*handler)()) {
  QAction* a = menu->addAction(caption);
  a->setObjectName(name);
  a->setShortcut(shortcut);
  // A null handler leaves the action unconnected.
  if (handler) connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
  return a;
}

void Tframefolder::BuildMenu() {
  pM3_ = new QMenu(this);
  pM3_->setObjectName("pM3");
  AddItem(pM3_, "mnu_upload", QStringLiteral("업로드 하기"), {}, &Tframefolder::mnu_uploadClick);
  viewMenu_ = pM3_->addMenu(QStringLiteral("보기"));
  viewMenu_->setObjectName("mnushellviewstyle");
  viewMenu_->menuAction()->setObjectName("mnushellviewstyle");
  viewGroup_ = new QActionGroup(this);
  viewGroup_->setExclusive(true);
  const char* captions[] = {"큰 아이콘", "작은 아이콘", "간단히", "자세히"};
  // The tag is the view style number given to SetViewStyle and compared with ViewStyle in
  // pM3Popup, so the caption order must match those numbers.
  for (int tag = 0; tag < 4; ++tag) {
    QAction* a = viewMenu_->addAction(QString::fromUtf8(captions[tag]));
    a->setObjectName(QString("mnushellviewstyle%1").arg(tag + 1));
    a->setData(tag);
    a->setCheckable(true);
    viewGroup_->addAction(a);
    connect(a, &QAction::triggered, this, [this, tag] { mnushellviewstyle1Click(tag); });
  }
  AddItem(pM3_, "N10", QStringLiteral("모두선택"), QKeySequence(Qt::CTRL | Qt::Key_A), &Tframefolder::N10Click);
  pM3_->addSeparator()->setObjectName("N6");
  AddItem(pM3_, "mnushellnewfolder", QStringLiteral("새 폴더"), {}, &Tframefolder::mnushellnewfolderClick);
  AddItem(pM3_, "N5", QStringLiteral("이름 바꾸기"), QKeySequence(Qt::Key_F2), &Tframefolder::N5Click);
  AddItem(pM3_, "N7", QStringLiteral("삭제하기"), QKeySequence(Qt::Key_Delete), &Tframefolder::N7Click);
  AddItem(pM3_, "N4", QStringLiteral("새로고침"), QKeySequence(Qt::Key_F5), &Tframefolder::N4Click);
  AddItem(pM3_, "N12", QStringLiteral("속성"), {}, &Tframefolder::N12Click);
  connect(pM3_, &QMenu::aboutToShow, this, [this] { pM3Popup(); });
}

void Tframefolder::LinkShell() {
  tree_->SetShellLink(link_);
  list_->SetShellLink(link_);
}

void Tframefolder::ShowFolder(const std::string& path) {
  try {
    // Errors of the fallback itself are dropped by the empty handler.
    list_->SetPathBytes(path);
  } catch (const std::exception&) {
    // A folder that has gone since it was stored: start from the Computer folder.
    RunShellGuarded([this] { list_->SetPath(QString()); }, [](const QString&) {});
  }
}

// --- History ---

QList<QByteArray> Tframefolder::History() const {
  QList<QByteArray> paths;
  // Reads the bytes from kBytesRole, not the shown text, so non-UTF-8 names keep their exact
  // bytes.
  for (int i = 0; i < folderbox_->count(); ++i) paths << folderbox_->itemData(i, kBytesRole).toByteArray();
  return paths;
}

bool Tframefolder::LoadHistory(const std::string& file) {
  QList<QByteArray> paths;
  // An unreadable file sets historyUnreadable_, so SaveHistory will not overwrite it with this
  // empty list.
  historyUnreadable_ = !LoadFolderHistory(file, paths);
  folderbox_->clear();
  for (const QByteArray& p : paths) folderbox_->addItem(Text(p.toStdString()), p);
  // After clear() the box shows the current folder's path, or stays blank before any folder is
  // shown.
  folderbox_->setEditText(shownPath_.empty() ? QString() : list_->Path());
  return !historyUnreadable_;
}

bool Tframefolder::SaveHistory(const std::string& file) const {
  if (historyUnreadable_) return false;
  return SaveFolderHistory(file, History());
}

// --- Path box ---

void Tframefolder::TBItem2Click() {
  const QString text = folderbox_->currentText().trimmed();
  if (text.isEmpty()) return;
  // The text stands for bytes: those of the folder shown or of a history entry
  // when it is their text (a name that is not UTF-8 has no other way back).
  QByteArray bytes;
  // E.g. shownPath_ "/home/a" with the box still showing that folder gives the bytes "/home/a/";
  // the root "/" gets no second slash.
  if (!shownPath_.empty() && text == list_->Path().trimmed()) {
    bytes = QByteArray::fromStdString(shownPath_ == "/" ? shownPath_ : shownPath_ + "/");
  } else {
    const int at = folderbox_->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // Text that is neither the shown folder nor a history entry is encoded with the platform's
    // file name encoding.
    bytes = at >= 0 ? folderbox_->itemData(at, kBytesRole).toByteArray() : QFile::encodeName(text);
  }
  try {
    list_->SetPathBytes(bytes.toStdString());
  } catch (const EShellBrowserError& e) {
    // The history stays as it was: the insertion comes after the folder change.
    MessageBoxes::Error(this, e.message());
    return;
  }
  // A path already in the history, ignoring case, is not added again and keeps its place.
  for (const QByteArray& known : History())
    if (SameHistoryPath(known, bytes)) return;
  // The box's text is saved and put back, so the insertion and trimming do not replace what the
  // user sees.
  const QString shown = folderbox_->currentText();
  folderbox_->insertItem(0, text, bytes);
  while (folderbox_->count() > kFolderHistoryMax) folderbox_->removeItem(folderbox_->count() - 1);
  folderbox_->setEditText(shown);
}

void Tframefolder::JamShellList1Change() {
  // shownPath_ holds the bytes the list reports for its new folder; TBItem2Click compares the box
  // text against it.
  shownPath_ = list_->PathBytes();
  folderbox_->setEditText(list_->Path());
  pM3Popup();  // a new folder clears the selection the shortcuts went by
}

bool Tframefolder::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && (watched == folderbox_ || watched == folderbox_->lineEdit())) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      TBItem2Click();
      return true;  // swallowed: the box adds nothing by itself
    }
  }
  return QWidget::eventFilter(watched, event);
}

// --- Pop-up menu ---

void Tframefolder::pM3Popup() {
  // Recomputes the enabled and checked states from the current selection and view style; it runs
  // before showing and on list changes.
  const int selected = list_->SelectedCount();
  viewMenu_->menuAction()->setEnabled(true);
  for (QAction* a : viewGroup_->actions()) a->setChecked(a->data().toInt() == list_->ViewStyle());
  for (QAction* a : pM3_->actions()) {
    const QString name = a->objectName();
    // Upload needs a CanUpload callback that answers true; select-all, delete and properties need
    // at least one selected item, and rename exactly one.
    if (name == "mnu_upload") a->setEnabled(CanUpload && CanUpload());
    else if (name == "N10" || name == "N7" || name == "N12") a->setEnabled(selected > 0);
    else if (name == "N5") a->setEnabled(selected == 1);
  }
}

void Tframefolder::mnu_uploadClick() {
  // Nothing happens without a selection or an UploadLocalSelection callback; the paths are passed
  // as raw bytes.
  if (list_->SelectedCount() == 0 || !UploadLocalSelection) return;
  std::vector<QByteArray> paths;
  for (const std::string& p : list_->SelectedPathBytes()) paths.push_back(QByteArray::fromStdString(p));
  if (!paths.empty()) UploadLocalSelection(paths);
}

void Tframefolder::mnushellviewstyle1Click(int tag) {
  list_->SetViewStyle(tag);
  // Stores what the list reports back, not tag, so the saved setting matches the view.
  TSimpleConfig::Instance().c_shellviewstyle = list_->ViewStyle();
}

void Tframefolder::N10Click() { list_->SelectAll(); }

void Tframefolder::mnushellnewfolderClick() {
  // Shell errors appear as error boxes through Guarded instead of leaving the menu slot.
  Guarded(this, [this] { list_->CreateNewFolder(QStringLiteral("새 폴더"), true); });
}

void Tframefolder::N5Click() {
  Guarded(this, [this] { list_->InvokeCommand("rename"); });
}

void Tframefolder::N7Click() {
  Guarded(this, [this] { list_->InvokeCommand("delete"); });
}

void Tframefolder::N4Click() {
  // Both views are refreshed under one guard, so an exception from the tree also skips the list's
  // refresh.
  Guarded(this, [this] {
    tree_->Refresh();
    list_->Refresh();
  });
}

void Tframefolder::N12Click() {
  Guarded(this, [this] { list_->InvokeCommand("properties"); });
}

// --- Drops of stored files ---

bool Tframefolder::AcceptsDrag(const QMimeData* data, QObject* source) const {
  // Only the stored-files format counts, and only when a StoredFiles widget is set.
  if (!data || !data->hasFormat(kStoredFilesMime) || !StoredFiles) return false;
  // Rows of another copy of the program mean nothing here.
  auto* widget = qobject_cast<QWidget*>(source);
  // The drag source must be StoredFiles itself or a widget inside it.
  return widget && (widget == StoredFiles || StoredFiles->isAncestorOf(widget));
}

void Tframefolder::JamShellList1DragDrop(const QPoint& pos) {
  const int row = list_->GetItemAt(pos);
  // A drop on an item targets that item; a drop on empty space targets the list's current folder.
  std::string target = row >= 0 ? list_->ItemPathBytes(row) : list_->PathBytes();
  struct stat st;
  // An empty path, or one that stat cannot reach, ends the drop without a download.
  if (target.empty() || stat(target.c_str(), &st) != 0) return;
  if (!S_ISDIR(st.st_mode)) target = ShellNamespace::DirName(target);  // a file stands for its folder
  AskAndDownload(target);
}

void Tframefolder::JamShellTree1DragDrop(const QPoint& pos) {
  const std::string target = tree_->NodePathBytes(tree_->itemAt(pos));
  struct stat st;
  // On the tree only existing folders count; a file node or an empty spot under the point is
  // ignored.
  if (target.empty() || stat(target.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  AskAndDownload(target);
}

// Asked once the drop has returned: a box inside the drag's own loop would
// hold the drag (and its source) until it is answered.
void Tframefolder::AskAndDownload(const std::string& folder) {
  // Queued to this object's event loop; folder is captured by value because the caller's string is
  // gone before the lambda runs.
  QMetaObject::invokeMethod(
      this,
      [this, folder] {
        // Yes is the default answer; a refusal ends without a download.
        if (!MessageBoxes::Question(this, Text(folder) + "\n" + QStringLiteral("폴더에 다운로드 하시겠습니까?"),
                                    DefaultAnswer::Yes))
          return;
        // The folder bytes are passed unchanged; nothing happens when no DownloadToFolder callback
        // is set.
        if (DownloadToFolder) DownloadToFolder(QByteArray::fromStdString(folder));
      },
      Qt::QueuedConnection);
}

}  // namespace mirvanel
