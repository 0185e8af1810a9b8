/*
 * Exercises TJamShellTree, both with its default roots and rooted at a temporary folder through
 * TreeOn. The tests cover lazy expansion, nodes added and removed when folders change on disk,
 * Refresh, in-place rename, selecting a folder by path, drag-and-drop hooks, filtering of key
 * commands, and delayed selection notices. Child looks up direct children by their text, so a test
 * can assert that a node is present or absent. Recorder is registered on a TJamShellLink and
 * collects the folder paths the tree announces, so the tests can count notices.
 */
#include <QtTest>

#include <QLineEdit>
#include <QMimeData>

#include "ShellTestHelpers.h"
#include "platform/shell/ShellClipboard.h"
#include "shellbrowser/TJamShellLink.h"
#include "shellbrowser/TJamShellTree.h"
#include "shellbrowser/TJamShellTreeItem.h"

using namespace mirvanel;
using namespace shelltest;

namespace {

// A control on the link that only records the folders it is told about.
class Recorder : public QObject, public TJamShellLinkClient {
public:
  // Keeps only kLinkFolderChanged messages that carry a folder, turning each into a path with
  // ShellNamespace::PathOf; every message gets 0 back.
  int LinkMessage(unsigned message, const ShellId* folder, const std::string*) override {
    if (message == kLinkFolderChanged && folder) folders.push_back(ShellNamespace::PathOf(*folder));
    return 0;
  }
  std::vector<std::string> folders;
};

// Linear search of direct children by column-0 text; returns the first match or nullptr.
QTreeWidgetItem* Child(QTreeWidgetItem* node, const QString& text) {
  for (int i = 0; i < node->childCount(); ++i)
    if (node->child(i)->text(0) == text) return node->child(i);
  return nullptr;
}

struct TreeOn {
  TJamShellTree tree;
  // The root folder is assigned before SetRootedAt is called with SF_FILESYSTEMFOLDER; root() then
  // reads the single top-level item.
  explicit TreeOn(const QString& root) {
    tree.ShowOptions &= ~unsigned(TJamShellShowOption::soShowErrorMessages);
    tree.RootedAtFileSystemFolder = root;
    tree.SetRootedAt(TJamShellFolder::SF_FILESYSTEMFOLDER);
  }
  QTreeWidgetItem* root() { return tree.topLevelItem(0); }
};

}  // namespace

class ShellTreeTest : public QObject {
  Q_OBJECT
private slots:
  // A default tree has one top-level item with an empty path; expanding its computer child adds a
  // "/" node, and a null item also gives an empty path.
  void rootsAndNodePaths() {
    TJamShellTree tree;
    QCOMPARE(tree.topLevelItemCount(), 1);
    QCOMPARE(tree.GetNodePath(tree.topLevelItem(0)), QString());  // the Desktop has no path
    QCOMPARE(tree.topLevelItem(0)->text(0), QString("바탕 화면"));
    QTreeWidgetItem* computer = Child(tree.topLevelItem(0), "내 컴퓨터");
    QVERIFY(computer);
    QVERIFY(Child(tree.topLevelItem(0), "홈 폴더"));
    tree.ExpandNode(computer);
    QTreeWidgetItem* slash = Child(computer, "/");
    QVERIFY(slash);
    QCOMPARE(tree.GetNodePath(slash), QString("/"));
    QCOMPARE(tree.GetNodePath(nullptr), QString());
  }

  // Of four entries, only the two visible directories appear: the file and the dot folder are left
  // out, and "beta", made first, still lands after "Alpha".
  void foldersOnlyAndSorted() {
    Folder f;
    MakeDir(f.file("beta"));
    MakeDir(f.file("Alpha"));
    MakeDir(f.file(".hidden"));
    Write(f.file("file.txt"), "");
    TreeOn t(f.qpath());
    QCOMPARE(t.root()->childCount(), 2);
    QCOMPARE(t.root()->child(0)->text(0), QString("Alpha"));
    QCOMPARE(t.root()->child(1)->text(0), QString("beta"));
  }

  // When the tree is filled, "branch" has a subfolder, so it shows an expander; the subfolder is
  // removed before expansion, so expanding finds nothing and the expander goes away.
  void expandingWithoutSubFoldersClearsTheExpander() {
    Folder f;
    MakeDir(f.file("branch"));
    MakeDir(f.file("branch/sub"));
    MakeDir(f.file("leaf"));
    TreeOn t(f.qpath());
    QTreeWidgetItem* branch = Child(t.root(), "branch");
    QTreeWidgetItem* leaf = Child(t.root(), "leaf");
    QCOMPARE(leaf->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);
    QCOMPARE(branch->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    rmdir(f.file("branch/sub").c_str());  // gone before the user opens it
    branch->setExpanded(true);
    QCOMPARE(branch->childCount(), 0);
    QCOMPARE(branch->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);
  }

  // Both the expanded child and the root are watched: a folder made in either appears, and a
  // folder removed from the root disappears.
  void externalMkdirAddsANode() {
    Folder f;
    MakeDir(f.file("open"));
    TreeOn t(f.qpath());
    QTreeWidgetItem* open = Child(t.root(), "open");
    open->setExpanded(true);
    MakeDir(f.file("open/made outside"));
    MakeDir(f.file("top level"));
    QTRY_VERIFY_WITH_TIMEOUT(Child(open, "made outside") != nullptr, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(Child(t.root(), "top level") != nullptr, 5000);
    rmdir(f.file("top level").c_str());
    QTRY_VERIFY_WITH_TIMEOUT(Child(t.root(), "top level") == nullptr, 5000);
  }

  // A folder made beside the selected one leaves the selection, and what is
  // expanded, where they were (a linked list would otherwise follow away).
  void newSiblingKeepsSelectionAndExpansion() {
    // The new "a" sorts before "b", so it moves b's row; the current item must stay the same
    // pointer and remain expanded.
    Folder f;
    MakeDir(f.file("b"));
    MakeDir(f.file("b/inner"));
    MakeDir(f.file("c"));
    TreeOn t(f.qpath());
    QTreeWidgetItem* b = Child(t.root(), "b");
    b->setExpanded(true);
    t.tree.setCurrentItem(b);
    // Waits for the delayed selection notice to go out first, so that a pending flag later on
    // could only come from the insertion.
    QTRY_VERIFY(!t.tree.SelectionPending());
    MakeDir(f.file("a"));
    QTRY_VERIFY_WITH_TIMEOUT(Child(t.root(), "a") != nullptr, 5000);
    QCOMPARE(t.tree.currentItem(), b);
    QVERIFY(b->isExpanded());
    QVERIFY(!t.tree.SelectionPending());
    QStringList order;
    for (int i = 0; i < t.root()->childCount(); ++i) order << t.root()->child(i)->text(0);
    QCOMPARE(order, (QStringList{"a", "b", "c"}));
  }

  void refreshFollowsTheDisk() {
    Folder f;
    MakeDir(f.file("a"));
    TreeOn t(f.qpath());
    // With the notifier off, only Refresh can pick up the new "b" and the missing "a".
    t.tree.Notifier()->SetEnabled(false);  // only Refresh may notice
    MakeDir(f.file("b"));
    rmdir(f.file("a").c_str());
    t.tree.Refresh();
    QVERIFY(!Child(t.root(), "a"));
    QVERIFY(Child(t.root(), "b"));
    // clear also removes the root, and Refresh leaves a tree with no items empty rather than
    // rebuilding it.
    t.tree.clear();
    t.tree.Refresh();  // an empty tree stays empty
    QCOMPARE(t.tree.topLevelItemCount(), 0);
  }

  // setText acts as the finished edit: a name that clashes with sibling "y" is refused, the text
  // goes back, the disk is untouched and no operation is reported; "z" renames the folder on disk,
  // reports the old path with sopRename, and updates the paths of the node and of its children.
  void renameInPlaceNeverReplaces() {
    Folder f;
    MakeDir(f.file("x"));
    MakeDir(f.file("x/inner"));
    MakeDir(f.file("y"));
    TreeOn t(f.qpath());
    QStringList renamed;
    t.tree.OnOperation = [&](TJamShellTree*, TJamShellOperations ops, const QStringList& files, const QString&) {
      if (ops & sopRename) renamed << files;
    };
    QTreeWidgetItem* x = Child(t.root(), "x");
    x->setText(0, "y");  // what the editor does when the user is done
    QCOMPARE(x->text(0), QString("x"));
    QVERIFY(Exists(f.file("x")));
    QVERIFY(renamed.isEmpty());
    x->setText(0, "z");
    QCOMPARE(x->text(0), QString("z"));
    QVERIFY(Exists(f.file("z/inner")));
    QCOMPARE(renamed, QStringList{f.qpath() + "/x"});
    QCOMPARE(t.tree.GetNodePath(x), f.qpath() + "/z");
    x->setExpanded(true);
    QVERIFY(Child(x, "inner"));
    QCOMPARE(t.tree.GetNodePath(Child(x, "inner")), f.qpath() + "/z/inner");
  }

  void selectedFolderByPath() {
    Folder f;
    MakeDir(f.file("x"));
    MakeDir(f.file("x/y"));
    TreeOn t(f.qpath());
    // A folder that exists is selected and true is returned; a missing one returns false and
    // leaves the selection unchanged.
    QVERIFY(t.tree.SetSelectedFolder(f.qpath() + "/x/y"));
    QCOMPARE(t.tree.SelectedFolder(), f.qpath() + "/x/y");
    QVERIFY(!t.tree.SetSelectedFolder(f.qpath() + "/x/missing"));
    QCOMPARE(t.tree.SelectedFolder(), f.qpath() + "/x/y");
  }

  // Drags from the program's own windows reach the owner's hooks with the
  // node under the pointer; the shell's drop still takes file lists.
  void ownDragsReachTheHooks() {
    // The first half uses a private format: OnDragOver accepts it and OnDragDrop gets a point
    // whose item is x. The second half sends a file list, which OnDragOver would not accept, yet
    // the shell's own drop copies the file into x without calling OnDragDrop; the copy is waited
    // for.
    Folder f, src;
    MakeDir(f.file("x"));
    Write(src.file("dropped"), "x");
    TreeOn t(f.qpath());
    t.tree.resize(300, 300);
    t.tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&t.tree));
    QTreeWidgetItem* dropped = nullptr;
    t.tree.OnDragOver = [](const QMimeData* data, QObject*, const QPoint&) { return data->hasFormat("application/x-own"); };
    t.tree.OnDragDrop = [&](const QMimeData*, QObject*, const QPoint& pos) { dropped = t.tree.itemAt(pos); };
    QTreeWidgetItem* x = Child(t.root(), "x");
    const QPoint onX = t.tree.visualItemRect(x).center();
    QMimeData own;
    own.setData("application/x-own", "1");
    QDragEnterEvent enter(onX, Qt::CopyAction, &own, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(t.tree.viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(onX, Qt::CopyAction, &own, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(t.tree.viewport(), &drop);
    QCOMPARE(dropped, x);

    dropped = nullptr;
    std::unique_ptr<QMimeData> files(ShellClipboard::MakeMimeData({src.file("dropped")}, false));
    QDragEnterEvent enter2(onX, Qt::CopyAction, files.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(t.tree.viewport(), &enter2);
    QDragMoveEvent move2(onX, Qt::CopyAction, files.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(t.tree.viewport(), &move2);
    QDropEvent drop2(onX, Qt::CopyAction, files.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(t.tree.viewport(), &drop2);
    QVERIFY(!dropped);
    QTRY_VERIFY_WITH_TIMEOUT(Exists(f.file("x/dropped")), 5000);
  }

  void verbFilterCanStopAVerb() {
    Folder f;
    MakeDir(f.file("x"));
    TreeOn t(f.qpath());
    t.tree.show();
    QStringList heard;
    bool allow = false;
    // F2 and Delete both pass through this hook as "rename" and "delete"; while execute stays
    // false, no editor opens and the folder survives.
    t.tree.OnContextMenuSelect = [&](const QString& verb, bool& execute) {
      heard << verb;
      execute = allow;
    };
    t.tree.setCurrentItem(Child(t.root(), "x"));
    QTest::keyClick(&t.tree, Qt::Key_F2);
    QVERIFY(!t.tree.findChild<QLineEdit*>());
    QTest::keyClick(&t.tree, Qt::Key_Delete);
    QVERIFY(Exists(f.file("x")));
    QCOMPARE(heard, (QStringList{"rename", "delete"}));
    allow = true;
    QTest::keyClick(&t.tree, Qt::Key_Delete);
    QVERIFY(!Exists(f.file("x")));
  }

  void selectionNoticesAreDebounced() {
    Folder f;
    for (auto n : {"a", "b", "c"}) MakeDir(f.file(n));
    TJamShellLink link;
    Recorder rec;
    link.Register(&rec);
    TJamShellTree tree;
    tree.ShowOptions &= ~unsigned(TJamShellShowOption::soShowErrorMessages);
    tree.SetShellLink(&link);
    tree.RootedAtFileSystemFolder = f.qpath();
    // Rooting the tree is the first selection change, so the root path is sent to the link at
    // once, with no delay.
    tree.SetRootedAt(TJamShellFolder::SF_FILESYSTEMFOLDER);
    // The first change acts at once.
    QCOMPARE(rec.folders, std::vector<std::string>{f.path()});

    QTreeWidgetItem* root = tree.topLevelItem(0);
    // Three quick selections leave one pending notice, which names only the last folder, "c".
    for (auto n : {"a", "b", "c"}) tree.setCurrentItem(Child(root, n));
    QVERIFY(tree.SelectionPending());
    QCOMPARE(rec.folders.size(), size_t(1));
    QTRY_COMPARE_WITH_TIMEOUT(rec.folders.size(), size_t(2), 2000);
    QCOMPARE(rec.folders.back(), f.file("c"));
    QTest::qWait(300);
    QCOMPARE(rec.folders.size(), size_t(2));  // one notice for the whole burst

    // Typing waits longer than clicking.
    tree.show();
    // A key press sets the delay to 800 ms and a mouse click sets it to 100 ms; the click's notice
    // then names "a", and the history holds at least three entries.
    QTest::keyClick(&tree, Qt::Key_Up);
    QCOMPARE(tree.SelectionInterval(), 800);
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(Child(root, "a")).center());
    QCOMPARE(tree.SelectionInterval(), 100);
    QTRY_COMPARE_WITH_TIMEOUT(rec.folders.back(), f.file("a"), 2000);
    QVERIFY(tree.History().Count() >= 3);
  }
};

QTEST_MAIN(ShellTreeTest)
#include "ShellTreeTest.moc"
