#include <QtTest>

#include <stdexcept>

#include "ShellTestHelpers.h"
#include "shellbrowser/TJamFolderSizeThread.h"
#include "shellbrowser/TJamSelectionList.h"
#include "shellbrowser/TJamShellLink.h"
#include "shellbrowser/TJamShellList.h"
#include "shellbrowser/TJamShellListModel.h"
#include "shellbrowser/TJamShellTree.h"

using namespace mirvanel;
using namespace shelltest;

namespace {

// Test client that logs each message it gets and can throw to simulate a failing receiver. When
// answerUp is set it claims an up-one-level request by returning 1.
class Recorder : public QObject, public TJamShellLinkClient {
public:
  int LinkMessage(unsigned message, const ShellId*, const std::string*) override {
    messages.push_back(message);
    if (throwOnNotice) throw std::runtime_error("receiver failed");
    return answerUp && message == kLinkUpOneLevel ? 1 : 0;
  }
  std::vector<unsigned> messages;
  bool throwOnNotice = false;
  bool answerUp = false;
};

// Mask that clears only soShowErrorMessages. It is ANDed into ShowOptions so failures do not open
// message boxes during a test.
const unsigned kQuiet = ~unsigned(TJamShellShowOption::soShowErrorMessages);

}  // namespace

class ShellLinkTest : public QObject {
  Q_OBJECT
private slots:
  void treeSelectionShowsFolderInListWithoutEcho() {
    Folder f;
    MakeDir(f.file("docs"));
    Write(f.file("docs/readme"), "");
    TJamShellLink link;
    int changes = 0;
    link.OnChange = [&] { ++changes; };
    TJamShellTree tree;
    tree.ShowOptions &= kQuiet;
    TJamShellList list;
    list.ShowOptions &= kQuiet;
    Recorder watcher;
    link.Register(&watcher);
    tree.SetShellLink(&link);
    list.SetShellLink(&link);
    // Rooting the tree at the temporary folder already makes the list show it, so the counters are
    // reset before the step under test.
    tree.RootedAtFileSystemFolder = f.qpath();
    tree.SetRootedAt(TJamShellFolder::SF_FILESYSTEMFOLDER);
    QCOMPARE(list.Path(), f.qpath() + "/");
    changes = 0;
    watcher.messages.clear();

    QVERIFY(tree.SetSelectedFolder(f.qpath() + "/docs"));
    QCOMPARE(list.Path(), f.qpath() + "/docs/");
    QVERIFY(list.RowOf("readme") >= 0);
    QCOMPARE(changes, 1);  // the list's refresh did not send the folder back
    // The registered client hears exactly one kLinkFolderChanged, and the link is still enabled
    // afterwards.
    QCOMPARE(watcher.messages, std::vector<unsigned>{kLinkFolderChanged});
    QVERIFY(link.Enabled);
    QVERIFY(link.ShowParent);
  }

  void upOneLevelGoesThroughTheTree() {
    Folder f;
    MakeDir(f.file("sub"));
    TJamShellLink link;
    TJamShellTree tree;
    tree.ShowOptions &= kQuiet;
    TJamShellList list;
    list.ShowOptions &= kQuiet;
    tree.SetShellLink(&link);
    list.SetShellLink(&link);
    tree.RootedAtFileSystemFolder = f.qpath();
    tree.SetRootedAt(TJamShellFolder::SF_FILESYSTEMFOLDER);
    QVERIFY(tree.SetSelectedFolder(f.qpath() + "/sub"));
    QCOMPARE(list.Path(), f.qpath() + "/sub/");

    // With a link, the list asks the tree to go up. The tree changes at once while the list
    // catches up later through the tree's notice, hence the timed check.
    list.UpOneLevel();
    QCOMPARE(tree.SelectedFolder(), f.qpath());
    QCOMPARE(list.Path(), f.qpath() + "/sub/");  // the list follows the tree's notice
    QTRY_COMPARE_WITH_TIMEOUT(list.Path(), f.qpath() + "/", 2000);

    // Alone, the list moves by itself.
    TJamShellList alone;
    alone.ShowOptions &= kQuiet;
    alone.SetPath(f.qpath() + "/sub");
    alone.UpOneLevel();
    QCOMPARE(alone.Path(), f.qpath() + "/");
  }

  void upOneLevelAnsweredByAnotherStopsThere() {
    TJamShellLink link;
    Recorder sender, other;
    other.answerUp = true;
    link.Register(&sender);
    link.Register(&other);
    link.Register(&other);  // twice is once
    QCOMPARE(link.RegisteredCount(), 2);
    // The other client answers 1, so the request stops there and the sender gets no message. When
    // nobody answers, the link sends kLinkUpOneLevel back to the sender.
    QCOMPARE(link.UpOneLevel(&sender), 0);
    QVERIFY(sender.messages.empty());
    other.answerUp = false;
    link.UpOneLevel(&sender);
    QCOMPARE(sender.messages, std::vector<unsigned>{kLinkUpOneLevel});  // nobody went up: the sender does
  }

  void destroyedClientIsSkipped() {
    TJamShellLink link;
    Recorder survivor;
    auto* doomed = new Recorder;
    link.Register(doomed);
    link.Register(&survivor);
    // The client is deleted without being unregistered. The next notice reaches only the survivor,
    // and the count drops to 1.
    delete doomed;
    link.FolderChanged(nullptr, ShellId::Computer());
    QCOMPARE(survivor.messages, std::vector<unsigned>{kLinkFolderChanged});
    QCOMPARE(link.RegisteredCount(), 1);
  }

  void throwingReceiverLeavesLinkEnabled() {
    TJamShellLink link;
    Recorder bad;
    bad.throwOnNotice = true;
    link.Register(&bad);
    // The exception leaves FolderChanged, but the link stays enabled, so the next notice is still
    // delivered: two messages in all.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, link.FolderChanged(nullptr, ShellId::Computer()));
    QVERIFY(link.Enabled);
    bad.throwOnNotice = false;
    link.FolderChanged(nullptr, ShellId::Computer());
    QCOMPARE(bad.messages.size(), size_t(2));
  }

  void selectionStatesAndTotals() {
    Folder f;
    MakeDir(f.file("d"));
    MakeDir(f.file("d/e"));
    Write(f.file("d/one"), std::string(100, 'x'));
    Write(f.file("d/e/two"), std::string(20, 'x'));
    Write(f.file("loose"), std::string(3, 'x'));
    TJamSelectionList sel;
    sel.Add(f.file("d/one"));
    QCOMPARE(sel.State(f.file("d")), ssGrayed);
    QCOMPARE(sel.State(f.file("d/one")), ssChecked);
    sel.Add(f.file("d"));  // the folder entry covers the file's
    QCOMPARE(sel.Paths(), std::vector<std::string>{f.file("d") + "/*"});
    sel.Add(f.file("d/e/two"));  // already checked through its folder
    QCOMPARE(sel.Paths().size(), size_t(1));
    sel.Add(f.file("loose"));
    QTRY_VERIFY_WITH_TIMEOUT(!sel.Measuring(), 5000);
    // Totals after measuring: 100 + 20 + 3 bytes = 123 bytes in three files.
    QCOMPARE(sel.TotalSize(), qint64(123));
    QCOMPARE(sel.FileCount(), qint64(3));

    // Taking one file out of a checked folder leaves exactly it out.
    sel.Remove(f.file("d/e/two"));
    // Removing d/e/two from the checked folder leaves d grayed. Once measured again, the totals
    // drop to 100 + 3 = 103 bytes in two files.
    QCOMPARE(sel.State(f.file("d/e/two")), ssUnchecked);
    QCOMPARE(sel.State(f.file("d/one")), ssChecked);
    QCOMPARE(sel.State(f.file("d")), ssGrayed);
    QTRY_VERIFY_WITH_TIMEOUT(!sel.Measuring(), 5000);
    QCOMPARE(sel.TotalSize(), qint64(103));
    QCOMPARE(sel.FileCount(), qint64(2));

    // An empty path, "." and a missing file are not added, and each reads ssNone.
    for (std::string bad : {std::string(), std::string("."), f.file("missing")}) {
      sel.Add(bad);
      QCOMPARE(sel.State(bad), ssNone);
    }
  }

  void folderSizeDoesNotFollowLinks() {
    Folder f, elsewhere;
    Write(elsewhere.file("big"), std::string(5000, 'x'));
    MakeDir(f.file("d"));
    Write(f.file("d/small"), std::string(10, 'x'));
    // One link points outside the folder and the other points back at the folder itself, a walk
    // that would never end if followed.
    QVERIFY(symlink(elsewhere.path().c_str(), f.file("d/link").c_str()) == 0);
    QVERIFY(symlink(f.file("d").c_str(), f.file("d/loop").c_str()) == 0);
    std::atomic<bool> cancel{false};
    std::int64_t size = 0, files = 0;
    TJamFolderSizeThread::Measure(f.file("d"), cancel, size, files);
    // Only the 10-byte file adds to the size; the links add no bytes.
    QCOMPARE(size, std::int64_t(10));
    QCOMPARE(files, std::int64_t(3));  // the two links count as entries, not as their targets
  }

  void checkBoxesShareTheLinksSelection() {
    Folder f;
    MakeDir(f.file("d"));
    Write(f.file("d/x"), "12");
    Write(f.file("y"), "3");
    TJamShellLink link;
    TJamShellTree tree;
    tree.ShowOptions &= kQuiet;
    TJamShellList list;
    list.ShowOptions &= kQuiet;
    tree.SetShellLink(&link);
    list.SetShellLink(&link);
    tree.SetCheckBoxes(true);
    list.SetCheckboxes(true);
    tree.RootedAtFileSystemFolder = f.qpath();
    tree.SetRootedAt(TJamShellFolder::SF_FILESYSTEMFOLDER);
    auto* model = list.Model();
    auto state = [&](const QString& caption) {
      return model->data(model->index(list.RowOf(caption), 0), Qt::CheckStateRole);
    };
    QCOMPARE(state("d").toInt(), int(Qt::Unchecked));
    QVERIFY(model->setData(model->index(list.RowOf("d"), 0), Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(link.Selection()->Paths(), std::vector<std::string>{f.file("d") + "/*"});
    QCOMPARE(state("d").toInt(), int(Qt::Checked));
    QTreeWidgetItem* node = tree.topLevelItem(0)->child(0);
    QCOMPARE(node->checkState(0), Qt::Checked);  // the tree shows the same selection
    // The tree's root is partly checked because y, beside d, stays unchecked.
    QCOMPARE(tree.topLevelItem(0)->checkState(0), Qt::PartiallyChecked);

    node->setCheckState(0, Qt::Unchecked);  // a click in the tree
    // Unchecking in the tree clears the shared selection, and the list's row follows.
    QVERIFY(link.Selection()->Paths().empty());
    QCOMPARE(state("d").toInt(), int(Qt::Unchecked));
  }

  void walkResultForARemovedEntryIsDropped() {
    Folder f;
    MakeDir(f.file("d"));
    Write(f.file("d/x"), std::string(50, 'x'));
    TJamSelectionList sel;
    sel.Add(f.file("d"));
    sel.Remove(f.file("d"));
    // The entry is removed before its background walk can report. After the wait, its late result
    // must not count toward the totals.
    QTest::qWait(100);
    QCOMPARE(sel.TotalSize(), qint64(0));
    QCOMPARE(sel.FileCount(), qint64(0));
    QVERIFY(sel.Paths().empty());
  }
};

QTEST_MAIN(ShellLinkTest)
#include "ShellLinkTest.moc"
