/*
 * Shows a folder tree under one root, filling each node's children only on its first expansion
 * (valid marks a filled node) and keeping filled nodes in step through a recursive change notifier
 * that watches their paths. A selection reaches the attached TJamShellLink through actOnSelection,
 * at once after a programmatic choice (firstChange_) and otherwise after a single-shot timer of
 * 100 ms, or 800 ms after a key press. The building_ flag is raised while the code itself changes
 * item text, flags or order, so the itemChanged and currentItemChanged handlers ignore those
 * changes. Shell commands, renames and drops go through one shared TShellBrowser, and guarded()
 * shows errors only with soShowErrorMessages.
 */
#include "shellbrowser/TJamShellTree.h"

#include "shellbrowser/BusyCursor.h"

#include <QApplication>
#include <QDrag>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>

#include <algorithm>
#include <set>

#include "platform/shell/ShellClipboard.h"
#include "platform/shell/ShellIconCache.h"
#include "shellbrowser/TJamSelectionList.h"
#include "shellbrowser/TJamShellChangeNotifier.h"
#include "shellbrowser/TJamShellLink.h"
#include "shellbrowser/TJamShellTreeItem.h"

namespace mirvanel {

namespace NS = ShellNamespace;
using E = TNotificationEvent;

namespace {

// Keeps the caption the code last set, so itemEdited can tell a check-box click (text unchanged)
// from a finished in-place edit.
constexpr int kCaptionRole = Qt::UserRole + 1;
// Path bytes are turned into text through NS::Utf8Lossy.
QString Text(const std::string& bytes) { return QString::fromStdString(NS::Utf8Lossy(bytes)); }
// An unchecked cast; every item this code adds is a TJamShellTreeItem, and a null item stays null.
TJamShellTreeItem* Node(QTreeWidgetItem* i) { return static_cast<TJamShellTreeItem*>(i); }

// Every node in the tree, depth first.
template <typename F>
void ForEachNode(QTreeWidgetItem* node, F&& f) {
  // Pre-order: a parent is visited before its children.
  f(Node(node));
  for (int i = 0; i < node->childCount(); ++i) ForEachNode(node->child(i), f);
}

}  // namespace

// Handlers and the notifier are set up before SetRootedAt, so the first root's expansion and
// selection already go through them.
TJamShellTree::TJamShellTree(QWidget* owner)
    : QTreeWidget(owner), browser_(new TShellBrowser(this)), notifier_(new TJamShellChangeNotifier(this)) {
  resize(150, 200);
  setHeaderHidden(true);
  setColumnCount(1);
  setRootIsDecorated(true);
  setUniformRowHeights(true);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setDragEnabled(true);
  setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DragDrop);
  setDropIndicatorShown(true);
  setAutoExpandDelay(2000);  // a collapsed folder held under a drag opens
  setAutoScrollMargin(25);
  setContextMenuPolicy(Qt::CustomContextMenu);
  browser_->ErrorParent = this;
  // A left mouse press on the viewport puts the selection delay back to 100 ms (see eventFilter).
  viewport()->installEventFilter(this);
  connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) { showMenu(p); });
  // Expanding a node that is not yet filled reads its children; see ExpandNode.
  connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* i) { guarded([&] { ExpandNode(i); }); });
  connect(this, &QTreeWidget::currentItemChanged, this, [this] { selectionChanged(); });
  connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* i, int c) { itemEdited(i, c); });
  connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* i) {
    // Only file nodes, which exist with soShowFiles, run the default verb on a double click.
    if (i && !Node(i)->isFolder) guarded([this] { runVerb("default"); });
  });
  // Reads the tree's hook at call time, so it can be assigned after construction.
  browser_->OnContextMenuSelect = [this](const QString& verb, bool& execute) {
    if (OnContextMenuSelect) OnContextMenuSelect(verb, execute);
  };
  browser_->OnTransferDone = [this](int, FileTransfer::Mode mode, const FileTransfer::Result& r, const std::string& dest) {
    // Reported only when at least one file was transferred, as sopDrop plus move or copy.
    if (!OnOperation || r.done.empty()) return;
    QStringList files;
    for (const auto& p : r.done) files << Text(p);
    OnOperation(this, sopDrop | (mode == FileTransfer::Mode::Move ? sopMove : sopCopy), files, Text(dest));
  };

  selectionTimer_.setSingleShot(true);
  selectionTimer_.setInterval(100);
  // Fires once, after the selection has rested for the interval.
  connect(&selectionTimer_, &QTimer::timeout, this, [this] { guarded([this] { actOnSelection(); }); });

  notifier_->SetRecursive(true);
  // Only drive, media, share and folder events are heard; file events are not in the filter.
  notifier_->SetEventFilter(EventBit(E::neDriveAdd) | EventBit(E::neDriveRemove) | EventBit(E::neShellDriveAdd) |
                            EventBit(E::neMediaInsert) | EventBit(E::neMediaRemove) | EventBit(E::neFolderCreate) |
                            EventBit(E::neFolderDelete) | EventBit(E::neFolderRename) | EventBit(E::neNetShare) |
                            EventBit(E::neNetUnShare) | EventBit(E::neFolderUpdate));
  notifier_->OnDirectChange = [this](TNotificationEvent e, const std::string& p1, const std::string& p2) {
    guarded([&] { changed(e, p1, p2); });
  };
  SetRootedAt(TJamShellFolder::SF_DESKTOP);
}

TJamShellTree::~TJamShellTree() {
  // Leaves the link so it keeps no pointer to a destroyed tree.
  if (link_) link_->Unregister(this);
}

void TJamShellTree::showError(const QString& text) {
  if (Has(ShowOptions, TJamShellShowOption::soShowErrorMessages)) ShowShellError(this, text);
}

void TJamShellTree::guarded(const std::function<void()>& action) {
  // Errors from the action reach showError, which stays silent without soShowErrorMessages.
  RunShellGuarded(action, [this](const QString& text) { showError(text); });
}

void TJamShellTree::SetShellLink(TJamShellLink* link) {
  // Setting the same link again would register twice and connect twice.
  if (link_ == link) return;
  if (link_) link_->Unregister(this);
  link_ = link;
  if (link_) {
    link_->Register(this);
    connect(link_->Selection(), &TJamSelectionList::Changed, this, [this] {
      // Each change of the link's selection list rereads every box from the first top-level node
      // down, and only while check boxes are on.
      if (checkBoxes_ && topLevelItemCount()) ForEachNode(topLevelItem(0), [this](TJamShellTreeItem* n) { applyState(n); });
    });
  }
}

void TJamShellTree::SetCheckBoxes(bool on) {
  // Only a warning: boxes are still switched on, but applyState clears every box while no link is
  // set.
  if (on && !link_)
    showError("You must now assign a TJAmShellLink to the ShellLink property of this components for the checkboxes to work!");
  checkBoxes_ = on;
  for (int i = 0; i < topLevelItemCount(); ++i) ForEachNode(topLevelItem(i), [this](TJamShellTreeItem* n) { applyState(n); });
}

void TJamShellTree::applyState(TJamShellTreeItem* node) {
  // Raised so the check state set here is not taken for a user click in itemEdited.
  building_ = true;
  std::string path = NS::PathOf(node->id);
  TJamSelectionState s = checkBoxes_ && link_ && !path.empty() ? link_->Selection()->State(path) : ssNone;
  // A node without a path, or one the link's list does not cover, gets no box and cannot be
  // checked.
  if (s == ssNone) {
    node->setData(0, Qt::CheckStateRole, QVariant());
    node->setFlags(node->flags() & ~Qt::ItemIsUserCheckable);
  } else {
    node->setFlags(node->flags() | Qt::ItemIsUserCheckable);
    node->setCheckState(0, s == ssChecked ? Qt::Checked : s == ssGrayed ? Qt::PartiallyChecked : Qt::Unchecked);
  }
  building_ = false;
}

bool TJamShellTree::childWanted(const ShellId& id, ShellItemInfo& info) const {
  // info is filled before any test, so callers get it even for a rejected child.
  info = NS::Info(id);
  if (!info.exists) return false;
  if (!info.isFolder && !Has(ShowOptions, TJamShellShowOption::soShowFiles)) return false;
  // soShowFiles is added so the shared test cannot reject the files already let through; only its
  // other checks decide.
  return TShellBrowser::ShowOptionsAccept(ShowOptions | TJamShellShowOption::soShowFiles, info.isHidden, info.isFolder);
}

void TJamShellTree::SetRootedAt(TJamShellFolder root) {
  rootedAt_ = root;
  building_ = true;
  // A pending timer would otherwise act on a node that clear() is about to delete.
  selectionTimer_.stop();
  clear();
  building_ = false;
  std::optional<ShellId> id = root == TJamShellFolder::SF_FILESYSTEMFOLDER
                                  ? NS::Parse(QFile::encodeName(RootedAtFileSystemFolder).toStdString())
                                  : TShellBrowser::SpecialFolderId(root);
  // A path that does not parse, or that names no folder, roots the tree at the desktop.
  if (!id || !NS::Info(*id).isFolder) id = ShellId::Desktop();
  auto* node = new TJamShellTreeItem(*id);
  building_ = true;
  node->setText(0, QString::fromStdString(NS::DisplayName(*id)));
  node->setData(0, kCaptionRole, node->text(0));
  node->setIcon(0, ShellIconCache::instance().icon(ShellIconCache::instance().iconIndex(*id)));
  // The arrow shows before the node is filled; setExpanded then fills it through itemExpanded.
  node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  addTopLevelItem(node);
  building_ = false;
  node->setExpanded(true);
  // The first selection of the new root reaches the link at once.
  firstChange_ = true;
  setCurrentItem(node);
  // The file-system path is kept only while the tree is rooted at one.
  if (root != TJamShellFolder::SF_FILESYSTEMFOLDER) RootedAtFileSystemFolder.clear();
}

TJamShellTreeItem* TJamShellTree::addChild(TJamShellTreeItem* parent, const std::string& segment) {
  ShellId id = parent->id.child(segment);
  ShellItemInfo info;
  if (!childWanted(id, info)) return nullptr;
  auto* node = new TJamShellTreeItem(id);
  node->isFolder = info.isFolder;
  node->isHidden = info.isHidden;
  building_ = true;
  node->setText(0, QString::fromStdString(NS::DisplayName(id)));
  node->setData(0, kCaptionRole, node->text(0));
  int icon = ShellIconCache::instance().iconIndex(id);
  // Links get a link variant of their icon index.
  if (info.isLink) icon = ShellIconCache::instance().linkIconIndex(icon);
  node->setIcon(0, ShellIconCache::instance().icon(icon));
  if (info.isHidden) node->setForeground(0, QApplication::palette().color(QPalette::Disabled, QPalette::Text));
  // With files shown every folder gets an arrow; otherwise only folders that NS::HasSubFolders
  // reports, hidden ones counted only with soShowHidden.
  bool expandable = info.isFolder && (Has(ShowOptions, TJamShellShowOption::soShowFiles) ||
                                      NS::HasSubFolders(id, Has(ShowOptions, TJamShellShowOption::soShowHidden)));
  node->setChildIndicatorPolicy(expandable ? QTreeWidgetItem::ShowIndicator : QTreeWidgetItem::DontShowIndicator);
  if (info.isFileSystem && !ReadOnly) node->setFlags(node->flags() | Qt::ItemIsEditable);
  // Added before OnAddFolder runs, so the hook sees a node that already has its full path.
  parent->addChild(node);
  building_ = false;
  if (OnAddFolder) {
    bool canAdd = true;
    OnAddFolder(node, GetNodePath(node), canAdd);
    if (!canAdd) {
      // Deleting a QTreeWidgetItem also takes it out of its parent.
      delete node;
      return nullptr;
    }
  }
  if (checkBoxes_) applyState(node);
  return node;
}

// Sorted in place: taking the children out and back would lose the
// selection (and the link would follow it away) and what was expanded.
void TJamShellTree::sortChildren(TJamShellTreeItem* node) {
  building_ = true;
  node->sortChildren(0, Qt::AscendingOrder);
  building_ = false;
}

void TJamShellTree::fill(TJamShellTreeItem* node) {
  browser_->ShowHidden = Has(ShowOptions, TJamShellShowOption::soShowHidden);
  std::vector<std::string> segments;
  try {
    browser_->SetFolderId(node->id);
    // The whole listing is collected first and added afterwards.
    browser_->ResetEnumeration();
    while (browser_->Next()) segments.push_back(*browser_->ObjectSegment());
  } catch (const EShellBrowserError&) {
    // A folder that cannot be read simply has no children.
  }
  for (const auto& s : segments) addChild(node, s);
  sortChildren(node);
  // Marked filled even after a failed read, so a later expansion does not try again; Refresh or a
  // change report brings it up to date.
  node->valid = true;
  // An empty folder loses its arrow.
  if (node->childCount() == 0) node->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicator);
}

void TJamShellTree::ExpandNode(QTreeWidgetItem* item) {
  auto* node = Node(item);
  // Only the first expansion reads the folder; collapsing and expanding again keeps the nodes.
  if (!node || node->valid) return;
  BusyCursor busy;
  fill(node);
  // The newly filled node joins the watched folders.
  updateWatches();
}

void TJamShellTree::updateWatches() {
  std::vector<std::string> folders;
  // The notifier's whole list is replaced by the paths of all filled nodes; nodes without a
  // file-system path are left out.
  for (int i = 0; i < topLevelItemCount(); ++i)
    ForEachNode(topLevelItem(i), [&](TJamShellTreeItem* n) {
      if (!n->valid) return;
      std::string p = NS::PathOf(n->id);
      if (!p.empty()) folders.push_back(p);
    });
  notifier_->SetFolders(folders);
}

void TJamShellTree::resync(TJamShellTreeItem* node) {
  // Unfilled nodes are skipped; they are read in full when first expanded.
  if (!node->valid) return;
  browser_->ShowHidden = Has(ShowOptions, TJamShellShowOption::soShowHidden);
  std::set<std::string> present;
  try {
    browser_->SetFolderId(node->id);
    browser_->ResetEnumeration();
    while (browser_->Next()) {
      ShellItemInfo info;
      if (childWanted(browser_->FolderId().child(*browser_->ObjectSegment()), info))
        present.insert(*browser_->ObjectSegment());
    }
  } catch (const EShellBrowserError&) {
  }
  std::set<std::string> shown;
  // Counting down, so deleting a child does not shift the children still to be checked.
  for (int i = node->childCount() - 1; i >= 0; --i) {
    auto* c = Node(node->child(i));
    if (!present.count(c->id.last())) delete c;  // matched by byte name
    else shown.insert(c->id.last());
  }
  bool added = false;
  for (const auto& s : present)
    if (!shown.count(s)) added = addChild(node, s) || added;
  if (added) sortChildren(node);
  // The arrow follows the number of children shown after the resync.
  node->setChildIndicatorPolicy(node->childCount() ? QTreeWidgetItem::ShowIndicator : QTreeWidgetItem::DontShowIndicator);
}

void TJamShellTree::resyncRecursive(TJamShellTreeItem* node) {
  if (!node->valid) return;
  resync(node);
  // Runs after the node's own resync, so children just removed are not visited and new ones are,
  // stopping at unfilled nodes.
  for (int i = 0; i < node->childCount(); ++i) resyncRecursive(Node(node->child(i)));
}

void TJamShellTree::Refresh() {
  if (topLevelItemCount() == 0) return;
  BusyCursor busy;
  for (int i = 0; i < topLevelItemCount(); ++i) resyncRecursive(Node(topLevelItem(i)));
  updateWatches();
}

TJamShellTreeItem* TJamShellTree::NodeOfPath(const std::string& path) const {
  TJamShellTreeItem* found = nullptr;
  for (int i = 0; i < topLevelItemCount() && !found; ++i)
    ForEachNode(topLevelItem(i), [&](TJamShellTreeItem* n) {
      // The first node in pre-order with that path wins; only nodes already in the tree are found.
      if (!found && NS::PathOf(n->id) == path) found = n;
    });
  return found;
}

void TJamShellTree::changed(TNotificationEvent event, const std::string& path1, const std::string& path2) {
  std::set<TJamShellTreeItem*> nodes;
  // Drive and media events resync every filled Computer node; neMediaInsert is not part of this
  // set.
  const bool drives = event == E::neDriveAdd || event == E::neDriveRemove || event == E::neMediaRemove;
  for (int i = 0; i < topLevelItemCount(); ++i)
    ForEachNode(topLevelItem(i), [&](TJamShellTreeItem* n) {
      if (!n->valid) return;
      if (drives && n->id.isComputer()) {
        nodes.insert(n);
        return;
      }
      std::string p = NS::PathOf(n->id);
      if (p.empty()) return;
      for (const std::string* changedPath : {&path1, &path2})
        if (!changedPath->empty() && (NS::DirName(*changedPath) == p || *changedPath == p)) nodes.insert(n);
    });
  // Deleting a node deletes its children: resync parents first and skip nodes gone with them.
  std::vector<TJamShellTreeItem*> order(nodes.begin(), nodes.end());
  std::sort(order.begin(), order.end(), [](TJamShellTreeItem* a, TJamShellTreeItem* b) {
    // Fewer id items means nearer the root, so parents are resynced before their children.
    return a->id.items.size() < b->id.items.size();
  });
  for (auto* n : order) {
    bool alive = false;
    for (int i = 0; i < topLevelItemCount() && !alive; ++i)
      ForEachNode(topLevelItem(i), [&](TJamShellTreeItem* x) { alive = alive || x == n; });
    // A node deleted by its parent's resync is no longer in the tree and is skipped.
    if (alive) resync(n);
  }
  updateWatches();
}

QString TJamShellTree::GetNodePath(QTreeWidgetItem* node) const { return Text(NodePathBytes(node)); }

std::string TJamShellTree::NodePathBytes(QTreeWidgetItem* node) const {
  if (!node) return {};
  // Empty for a node with no file-system path.
  return NS::PathOf(Node(node)->id);
}

std::optional<ShellId> TJamShellTree::idOfPath(const std::string& rawPath) const {
  std::string path = NS::NormalizePath(rawPath);
  // Prefer a place under a top-level node that has a path of its own (Home).
  for (int i = 0; i < topLevelItemCount(); ++i) {
    auto* top = Node(topLevelItem(i));
    std::string base = NS::PathOf(top->id);
    if (base.empty()) continue;
    if (path == base) return top->id;
    // A base of / keeps its single slash instead of giving //.
    std::string prefix = base == "/" ? "/" : base + "/";
    if (path.rfind(prefix, 0) != 0) continue;
    ShellId id = top->id;
    std::string rest = path.substr(prefix.size());
    size_t pos = 0;
    while (pos < rest.size()) {
      size_t slash = rest.find('/', pos);
      if (slash == std::string::npos) slash = rest.size();
      // For base /home/u and path /home/u/docs/x the rest docs/x adds the segments docs and x to
      // the top node's id.
      id.items.push_back(rest.substr(pos, slash - pos));
      pos = slash + 1;
    }
    // The first top-level node whose path is a prefix decides; other tops are not tried.
    return id;
  }
  // A path under no top-level node is parsed into an id of its own.
  return NS::Parse(path);
}

TJamShellTreeItem* TJamShellTree::NodeOf(const ShellId& id, bool expandOnTheWay) {
  for (int i = 0; i < topLevelItemCount(); ++i) {
    auto* node = Node(topLevelItem(i));
    if (node->id == id) return node;
    // The walk follows the first top-level node the id lies under and returns null from there,
    // without trying other tops.
    if (!id.isBelow(node->id)) continue;
    while (node->id != id) {
      if (!node->valid) {
        if (!expandOnTheWay) return nullptr;
        // Without expanding, an unfilled node on the way ends the search with null.
        fill(node);
      }
      ShellId next = id;
      // next is the id cut one level below the current node: a node of 2 items walking to an id of
      // 4 looks for the first 3.
      next.items.resize(node->id.items.size() + 1);
      TJamShellTreeItem* child = nullptr;
      for (int c = 0; c < node->childCount() && !child; ++c)
        if (Node(node->child(c))->id == next) child = Node(node->child(c));
      if (!child) {
        // A folder the tree does not show yet (hidden, or just made): add it.
        if (!expandOnTheWay || !NS::Info(next).isFolder) return nullptr;
        child = addChild(node, next.last());
        if (!child) return nullptr;
        // Sorted straight away, so the new node sits among its siblings as a fill would have put
        // it.
        sortChildren(node);
      }
      node = child;
    }
    // Nodes filled on the way are now watched too.
    if (expandOnTheWay) updateWatches();
    return node;
  }
  return nullptr;
}

bool TJamShellTree::SetSelectedFolder(const QString& path) {
  if (path.isEmpty()) {
    // An empty path selects the root, or with a desktop root its Computer node when that can be
    // reached.
    if (topLevelItemCount() == 0) return false;
    TJamShellTreeItem* target = Node(topLevelItem(0));
    if (rootedAt_ == TJamShellFolder::SF_DESKTOP)
      if (auto* drives = NodeOf(ShellId::Computer(), true)) target = drives;
    firstChange_ = true;
    setCurrentItem(target);
    return true;
  }
  std::optional<ShellId> id = idOfPath(QFile::encodeName(path).toStdString());
  TJamShellTreeItem* node = id ? NodeOf(*id, true) : nullptr;
  if (!node) {
    // A path that cannot be resolved is reported and leaves the selection where it was.
    showError("Cannot Find Path: \"" + path + "\"");
    return false;
  }
  firstChange_ = true;  // the link hears of it at once
  setCurrentItem(node);
  scrollToItem(node);
  return true;
}

void TJamShellTree::SetSpecialFolder(TJamShellFolder folder) {
  std::optional<ShellId> id = TShellBrowser::SpecialFolderId(folder);
  // A folder with no known id throws; one the tree cannot reach is quietly ignored.
  if (!id) throw EShellBrowserError("Cannot Find Folder: ");
  if (TJamShellTreeItem* node = NodeOf(*id, true)) {
    firstChange_ = true;
    setCurrentItem(node);
    scrollToItem(node);
  }
}

void TJamShellTree::selectionChanged() {
  // Changes the code makes under building_, and a change to no item, are ignored.
  if (building_ || !currentItem()) return;
  // Set before programmatic selections; it is used up by the first change, which acts at once and
  // cancels a pending timer. setCurrentItem on the item already current emits no signal, so the
  // flag then stays set for the next change.
  if (firstChange_) {
    firstChange_ = false;
    selectionTimer_.stop();
    guarded([this] { actOnSelection(); });
    return;
  }
  selectionTimer_.start();  // acts once the selection has been still that long
}

void TJamShellTree::actOnSelection() {
  auto* node = Node(currentItem());
  if (!node) return;
  if (link_) {
    // A top-level node has no parent to show.
    link_->ShowParent = node->parent() != nullptr;
    if (Has(ShowOptions, TJamShellShowOption::soShowFiles) && !node->isFolder && node->parent())
      link_->ObjectSelected(this, Node(node->parent())->id, node->id.last());
    else
      link_->FolderChanged(this, node->id);
  }
  // History is not added to while navigatingHistory_ is set.
  if (!navigatingHistory_) history_.Add(node->id);
  // Expanding also fills the node on its first selection.
  if (ExpandOnSelected) node->setExpanded(true);
}

bool TJamShellTree::eventFilter(QObject* watched, QEvent* event) {
  if (watched == viewport() && event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
    selectionTimer_.setInterval(100);
  return QTreeWidget::eventFilter(watched, event);
}

bool TJamShellTree::runVerb(const QString& verb) {
  auto* node = Node(currentItem());
  // A top-level node has no parent folder to run a verb in, so it runs none.
  if (!node || !node->parent()) return false;
  browser_->ShowErrorMessages = Has(ShowOptions, TJamShellShowOption::soShowErrorMessages);
  browser_->OwnerReadOnly = ReadOnly;
  // The browser points at the node's parent folder with the node as its object.
  browser_->SetFolderId(Node(node->parent())->id);
  browser_->SetObjectSegment(node->id.last());
  if (verb == "paste") {
    // Paste treats the node itself as the folder with no object, so the pasted items land inside
    // it.
    browser_->SetFolderId(node->id);
    browser_->SetObjectSegment(std::nullopt);
  }
  if (verb == "rename") {
    if (ReadOnly || !(node->flags() & Qt::ItemIsEditable)) return false;
    // The browser asks for every other verb; rename never reaches it.
    if (OnContextMenuSelect) {
      bool execute = true;
      OnContextMenuSelect(verb, execute);
      if (!execute) return false;
    }
    // The in-place edit ends in itemEdited, which does the rename.
    editItem(node, 0);
    return true;
  }
  bool ran = browser_->InvokeCommand(verb);
  if (ran && verb == "delete") {
    auto* parent = Node(node->parent());
    // The parent, read before the resync, is what the resync may remove the deleted node from.
    resync(parent);
    updateWatches();
    if (OnOperation) {
      QStringList files;
      // Reports the paths the browser says it deleted, as sopDelete plus sopRemove.
      for (const auto& p : browser_->LastDeleted()) files << Text(p);
      OnOperation(this, sopDelete | sopRemove, files, QString());
    }
  }
  return ran;
}

void TJamShellTree::itemEdited(QTreeWidgetItem* item, int column) {
  if (building_ || column != 0) return;
  auto* node = Node(item);
  const QString before = item->data(0, kCaptionRole).toString();
  // itemChanged also fires for a check-state change, which leaves the text equal to the stored
  // caption.
  if (item->text(0) == before) {
    // A check-box click.
    if (checkBoxes_ && link_ && (item->flags() & Qt::ItemIsUserCheckable)) {
      std::string path = NS::PathOf(node->id);
      if (item->checkState(0) == Qt::Checked) link_->Selection()->Add(path);
      else link_->Selection()->Remove(path);
    }
    return;
  }
  const QString wanted = item->text(0);
  building_ = true;
  // The old caption is shown again at once; only a rename that succeeds sets the new one.
  item->setText(0, before);  // shown again until the rename really happened
  building_ = false;
  // Top-level nodes and a read-only tree are never renamed; the edit is simply undone.
  if (!node->parent() || ReadOnly) return;
  guarded([&] {
    const QString oldPath = GetNodePath(node);
    browser_->ShowErrorMessages = Has(ShowOptions, TJamShellShowOption::soShowErrorMessages);
    browser_->SetFolderId(Node(node->parent())->id);
    browser_->SetObjectSegment(node->id.last());
    const QString shown = browser_->Rename(wanted);
    // An empty result means the rename did not happen, and the old caption stays.
    if (shown.isEmpty()) return;
    // The browser's object now holds the new byte name, from which the new id is built.
    ShellId renamed = Node(node->parent())->id.child(*browser_->ObjectSegment());
    // The node's children carry the old path in their ids: read them again.
    qDeleteAll(node->takeChildren());
    node->id = renamed;
    // Unfilled with an arrow, so the next expansion reads the children under the new path.
    node->valid = false;
    node->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    building_ = true;
    node->setText(0, shown);
    node->setData(0, kCaptionRole, shown);
    building_ = false;
    updateWatches();
    // Only the old path is reported.
    if (OnOperation) OnOperation(this, sopRename, {oldPath}, QString());
  });
}

void TJamShellTree::keyPressEvent(QKeyEvent* event) {
  // Every key sets the longer delay, so moving with the arrow keys acts once the keys rest.
  selectionTimer_.setInterval(800);  // typing: wait until the user stops
  // Only Ctrl, Alt and Shift count, so a keypad modifier does not stop a shortcut from matching.
  const auto mods = event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
  const int k = event->key();
  // Keys handled here are not passed on to QTreeWidget.
  auto run = [this](const char* verb) { guarded([&] { runVerb(verb); }); };
  if (k == Qt::Key_F2 && mods == 0) run("rename");
  else if (k == Qt::Key_F5 && mods == 0) guarded([this] { Refresh(); });
  else if (k == Qt::Key_Delete && mods == 0) { if (!ReadOnly) run("delete"); }
  else if (k == Qt::Key_X && mods == Qt::ControlModifier) { if (!ReadOnly) run("cut"); }
  else if (k == Qt::Key_V && mods == Qt::ControlModifier) { if (!ReadOnly) run("paste"); }
  else if (k == Qt::Key_C && mods == Qt::ControlModifier) run("copy");
  else if ((k == Qt::Key_Return || k == Qt::Key_Enter) && mods == Qt::AltModifier) run("properties");
  else if (k == Qt::Key_F10 && mods == Qt::ShiftModifier && currentItem()) showMenu(visualItemRect(currentItem()).bottomLeft());
  else QTreeWidget::keyPressEvent(event);
}

void TJamShellTree::showMenu(const QPoint& pos) {
  // Without ShellContextMenu only the owner's PopupMenu is shown, and no verb entries.
  if (!ShellContextMenu) {
    if (PopupMenu) PopupMenu->popup(viewport()->mapToGlobal(pos));
    return;
  }
  // Nothing opens when there is neither an item under the pointer nor a current item.
  if (!itemAt(pos) && !currentItem()) return;
  QMenu menu(this);
  if (PopupMenu) {
    menu.addActions(PopupMenu->actions());
    menu.addSeparator();
  }
  QList<QAction*> verbs;
  for (auto [text, verb] : {std::pair{"잘라내기", "cut"}, {"복사", "copy"}, {"붙여넣기", "paste"}, {"삭제", "delete"},
                            {"이름 바꾸기", "rename"}, {"속성", "properties"}}) {
    QAction* a = menu.addAction(QString::fromUtf8(text));
    // Each entry carries its verb in its data; the owner's actions added above are not verbs and
    // fire their own handlers.
    a->setData(QString(verb));
    verbs << a;
  }
  QAction* chosen = menu.exec(viewport()->mapToGlobal(pos));
  if (!chosen || !verbs.contains(chosen)) return;
  const QString verb = chosen->data().toString();
  // An assigned OnContextMenuSelect decides alone (the browser asks it).
  if (!OnContextMenuSelect && ReadOnly && (verb == "delete" || verb == "cut" || verb == "paste")) return;
  // The verb acts on the current item, as runVerb reads it.
  guarded([&] { runVerb(verb); });
}

QStringList TJamShellTree::mimeTypes() const { return {"text/uri-list"}; }

QMimeData* TJamShellTree::mimeData(const QList<QTreeWidgetItem*>& items) const {
  std::vector<std::string> paths;
  for (auto* i : items) {
    std::string p = NS::PathOf(Node(i)->id);
    // Nodes without a path, and ids of two items or fewer, are left out of a drag.
    if (!p.empty() && Node(i)->id.items.size() > 2) paths.push_back(p);
  }
  // A null result means there is nothing to drag.
  return paths.empty() ? nullptr : ShellClipboard::MakeMimeData(paths, false);
}

Qt::DropActions TJamShellTree::supportedDropActions() const {
  return Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
}

void TJamShellTree::startDrag(Qt::DropActions) {
  // Only the current item is dragged, and the actions Qt offers are replaced by copy, move and
  // link with copy as the default.
  if (!OleDragDrop || !currentItem()) return;
  QMimeData* data = mimeData({currentItem()});
  if (!data) return;
  // The paths are read before the drag starts, for the report afterwards.
  std::vector<std::string> paths = ShellClipboard::PathsOf(data, nullptr);
  auto* drag = new QDrag(this);
  drag->setMimeData(data);
  Qt::DropAction done = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
  if (done == Qt::IgnoreAction || !OnOperation) return;
  QStringList files;
  for (const auto& p : paths) files << Text(p);
  // A move is reported as sopMove plus sopRemove, anything else as sopCopy.
  OnOperation(this, sopDrag | (done == Qt::MoveAction ? unsigned(sopMove | sopRemove) : unsigned(sopCopy)), files, QString());
}

// A drag the owner takes is handled here; any other goes on to the shell's drop.
bool TJamShellTree::ownDrag(QDropEvent* event) {
  // Without an OnDragOver hook every drag goes to the shell's drop.
  if (!OnDragOver) return false;
  const QPoint pos = event->position().toPoint();
  // Always a copy: a move would let the source take its rows away.
  if (!(event->possibleActions() & Qt::CopyAction) || !OnDragOver(event->mimeData(), event->source(), pos))
    return false;
  event->setDropAction(Qt::CopyAction);
  event->accept();
  if (event->type() == QEvent::Drop && OnDragDrop) {
    const QMimeData* data = event->mimeData();
    QObject* source = event->source();
    guarded([&] { OnDragDrop(data, source, pos); });
  }
  return true;
}

void TJamShellTree::dragEnterEvent(QDragEnterEvent* event) {
  if (!ownDrag(event)) QTreeWidget::dragEnterEvent(event);
}

void TJamShellTree::dragMoveEvent(QDragMoveEvent* event) {
  if (!ownDrag(event)) QTreeWidget::dragMoveEvent(event);
}

void TJamShellTree::dropEvent(QDropEvent* event) {
  if (!ownDrag(event)) QTreeWidget::dropEvent(event);
}

bool TJamShellTree::dropMimeData(QTreeWidgetItem* parent, int, const QMimeData* data, Qt::DropAction action) {
  // A null parent means a drop between top-level nodes, which is refused.
  if (!OleDragDrop || ReadOnly || !parent) return false;
  std::string dest = NS::PathOf(Node(parent)->id);
  std::vector<std::string> sources = ShellClipboard::PathsOf(data, nullptr);
  if (dest.empty() || sources.empty()) return false;
  // CreateLinkOnDrop makes every drop a link, whatever action the drag carries.
  FileTransfer::Mode mode = CreateLinkOnDrop || action == Qt::LinkAction ? FileTransfer::Mode::Link
                            : action == Qt::MoveAction                    ? FileTransfer::Mode::Move
                                                                          : FileTransfer::Mode::Copy;
  browser_->ShowErrorMessages = Has(ShowOptions, TJamShellShowOption::soShowErrorMessages);
  // The transfer is tagged as a drop; its end is reported through OnTransferDone.
  guarded([&] { browser_->StartTransfer(mode, sources, dest, TShellBrowser::kDropTag); });
  return false;  // the change reports add the new nodes
}

int TJamShellTree::LinkMessage(unsigned message, const ShellId* folder, const std::string*) {
  int answer = 0;
  guarded([&] {
    switch (message) {
      case kLinkFolderChanged: {
        if (!folder) break;
        // With a desktop root the desktop is the top node itself, so no search is needed.
        if (folder->isDesktop() && rootedAt_ == TJamShellFolder::SF_DESKTOP) {
          firstChange_ = true;
          setCurrentItem(topLevelItem(0));
          break;
        }
        std::string path = NS::PathOf(*folder);
        TJamShellTreeItem* node = nullptr;
        if (!path.empty()) {
          // Going by path first prefers a place under a top-level node that has a path of its own.
          if (auto id = idOfPath(path)) node = NodeOf(*id, true);
        }
        // Ids without a path, or paths that could not be placed, are looked up by id.
        if (!node) node = NodeOf(*folder, true);
        if (node) {
          firstChange_ = true;
          setCurrentItem(node);
          scrollToItem(node);
        }
        break;
      }
      case kLinkRefresh:
        Refresh();
        break;
      case kLinkRefreshLater:
        if (auto* node = Node(currentItem())) {
          // A current node with empty text resyncs its parent instead of itself.
          resync(node->text(0).isEmpty() && node->parent() ? Node(node->parent()) : node);
          updateWatches();
        }
        break;
      case kLinkUpOneLevel:
        if (currentItem() && currentItem()->parent()) {
          selectionTimer_.setInterval(100);
          // The move up waits 100 ms on the timer unless firstChange_ is set.
          setCurrentItem(currentItem()->parent());
        }
        // 1 is answered whenever the tree handles up-one-level, even with no parent to move to;
        // every other message answers 0.
        answer = 1;
        break;
      default:
        break;
    }
  });
  return answer;
}

}  // namespace mirvanel
