/*
 * Drives a TJamShellList on real temporary folders through its model, commands, keys, drags and
 * menus. Most tests build the list with ListOn, which switches off error message boxes before the
 * first SetPath. They then change the disk or call InvokeCommand and check the rows through Cell,
 * Captions and RowOf. Rows are matched to disk entries by the bytes of their names, so names that
 * are not UTF-8 can be listed, renamed, trashed and entered, while captions are only for showing.
 * Work that ends off the main thread, such as pasting, thumbnails and change notices, is checked
 * with timed QTRY waits.
 */
#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QLocale>
#include <QMimeData>
#include <QtTest>

#include "ShellTestHelpers.h"
#include "platform/shell/ShellClipboard.h"
#include "shellbrowser/TJamShellList.h"
#include "shellbrowser/TJamShellListItem.h"
#include "shellbrowser/TJamShellListModel.h"
#include "shellbrowser/TJamThumbnailThread.h"
#include "tests/support/QuestionKeys.h"

#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QThreadPool>

using namespace mirvanel;
using namespace shelltest;

namespace {

// Display text of one cell, read through the model the way a view would read it.
QString Cell(TJamShellList& list, int row, int column) {
  return list.Model()->data(list.Model()->index(row, column), Qt::DisplayRole).toString();
}

// Captions of all rows in their current order, including the parent entry when it is shown.
QStringList Captions(TJamShellList& list) {
  QStringList out;
  for (int r = 0; r < list.RowCount(); ++r) out << list.Item(r).caption;
  return out;
}

// A list on a folder, quiet about errors (they would open message boxes).
struct ListOn {
  TJamShellList list;
  // Error messages are switched off before SetPath, so a failure there cannot open a box.
  explicit ListOn(const QString& path) {
    list.ShowOptions &= ~unsigned(TJamShellShowOption::soShowErrorMessages);
    list.SetPath(path);
  }
};

}  // namespace

class ShellListTest : public QObject {
  Q_OBJECT
private slots:
  void sizeTexts_data() {
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<QString>("text");
    // 0 bytes reads "0 KB", and any nonzero size below 1 KiB still reads "1 KB". 1025 bytes shows
    // "1 KB" with no fraction. 5 GiB is 5 × 2^30 / 1024 = 5242880 KB, beyond a 32-bit int, and is
    // written with the locale's digit grouping. Folders get no size text.
    QTest::newRow("empty") << qint64(0) << false << "0 KB";
    QTest::newRow("one byte") << qint64(1) << false << "1 KB";
    QTest::newRow("1023") << qint64(1023) << false << "1 KB";
    QTest::newRow("1025, no decimals") << qint64(1025) << false << "1 KB";
    QTest::newRow("5 GiB, 64-bit") << (qint64(5) << 30) << false << QLocale().toString(5242880LL) + " KB";
    QTest::newRow("folder") << qint64(4096) << true << "";
  }
  void sizeTexts() {
    QFETCH(qint64, size);
    QFETCH(bool, folder);
    QFETCH(QString, text);
    QCOMPARE(TShellBrowser::SizeText(size, folder), text);
  }

  // The same texts reach the list's size column from real files.
  void sizeColumnFromDisk() {
    Folder f;
    Write(f.file("one"), "x");
    Write(f.file("zero"), "");
    MakeDir(f.file("dir"));
    int fd = open(f.file("huge").c_str(), O_WRONLY | O_CREAT, 0644);
    QVERIFY(fd >= 0);
    // ftruncate makes a 5 GiB file without writing data, so the 64-bit size path is checked from
    // disk.
    QVERIFY(ftruncate(fd, off_t(5) << 30) == 0);  // sparse: takes no room
    close(fd);
    ListOn l(f.qpath());
    QCOMPARE(Cell(l.list, l.list.RowOf("one"), 1), QString("1 KB"));
    QCOMPARE(Cell(l.list, l.list.RowOf("zero"), 1), QString("0 KB"));
    QCOMPARE(Cell(l.list, l.list.RowOf("dir"), 1), QString());
    QCOMPARE(Cell(l.list, l.list.RowOf("huge"), 1), QLocale().toString(5242880LL) + " KB");
    QCOMPARE(Cell(l.list, 0, 0), QString("dir"));  // folders first
  }

  void columnsAreTheFourOfAFileSystemFolder() {
    Folder f;
    ListOn l(f.qpath());
    QCOMPARE(l.list.Model()->columnCount(), 4);
    // The file-system view has four columns with these headers and default widths, and the size
    // column is right aligned.
    const char* names[] = {"Name", "Size", "Type", "Changed"};
    const int widths[] = {150, 60, 120, 100};
    for (int c = 0; c < 4; ++c) {
      QCOMPARE(l.list.Model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), QString(names[c]));
      QCOMPARE(TShellBrowser::ColumnWidth(c), widths[c]);
    }
    QVERIFY(TShellBrowser::ColumnAlignment(1) & Qt::AlignRight);
  }

  void sortClicksKeepParentFirst() {
    Folder f;
    Write(f.file("b-10k"), std::string(10 * 1024, 'x'));
    Write(f.file("a-100k"), std::string(100 * 1024, 'x'));
    Write(f.file("c-2k"), std::string(2 * 1024, 'x'));
    MakeDir(f.file("zdir"));
    TJamShellList list;
    list.ShowParentFolder = true;
    list.SetPath(f.qpath());
    // By name, the " .. " entry comes first, then folders, then files.
    QCOMPARE(Captions(list), (QStringList{" .. ", "zdir", "a-100k", "b-10k", "c-2k"}));
    list.ColumnClick(1);  // by size, as numbers: 2 < 10 < 100
    QCOMPARE(Captions(list), (QStringList{" .. ", "zdir", "c-2k", "b-10k", "a-100k"}));
    // A second click on the same column turns the order descending. Only " .. " stays on top, and
    // the folder moves to the end instead of staying ahead of the files.
    list.ColumnClick(1);
    QVERIFY(list.SortDescending());
    QCOMPARE(Captions(list).first(), QString(" .. "));
    QCOMPARE(Captions(list).mid(1), (QStringList{"a-100k", "b-10k", "c-2k", "zdir"}));
    // A third click returns to ascending order, and clicking the name column goes back to name
    // order.
    list.ColumnClick(1);
    QVERIFY(!list.SortDescending());
    QCOMPARE(Captions(list), (QStringList{" .. ", "zdir", "c-2k", "b-10k", "a-100k"}));
    list.ColumnClick(0);
    QCOMPARE(list.SortColumn(), 0);
    QCOMPARE(Captions(list), (QStringList{" .. ", "zdir", "a-100k", "b-10k", "c-2k"}));
  }

  void badPathKeepsFolderAndRows() {
    Folder f;
    Write(f.file("kept"), "");
    ListOn l(f.qpath());
    // SetPath to a missing folder throws EShellBrowserError, and the list keeps its previous path
    // and rows.
    QVERIFY_THROWS_EXCEPTION(EShellBrowserError, l.list.SetPath(f.qpath() + "/nope"));
    QCOMPARE(l.list.Path(), f.qpath() + "/");
    QCOMPARE(Captions(l.list), QStringList{"kept"});
  }

  void emptyPathShowsComputer() {
    Folder f;
    ListOn l(f.qpath());
    // An empty path shows the Computer folder, whose rows include the root "/".
    l.list.SetPath("");
    QCOMPARE(l.list.Path(), QString());
    QVERIFY(l.list.RowOf("/") >= 0);
  }

  void fileCreatedOnDiskAppearsAfterOneSync() {
    Folder f;
    Write(f.file("first"), "");
    ListOn l(f.qpath());
    Write(f.file("second"), "");
    // Synchronize picks up a file created after the list was filled.
    l.list.Synchronize();
    QVERIFY(l.list.RowOf("second") >= 0);
    // And by itself, through the change notifier.
    Write(f.file("third"), "");
    QTRY_VERIFY_WITH_TIMEOUT(l.list.RowOf("third") >= 0, 5000);
  }

  void syncRefreshesSizeAndMatchesByBytes() {
    Folder f;
    Write(f.file("growing"), "x");
    Write(f.file("gone"), "");
    ListOn l(f.qpath());
    const int before = l.list.RowOf("growing");
    // The caption is changed, so the sync can find the row only by its name bytes; a match by
    // caption would miss it.
    l.list.Model()->Item(before).caption = "shown differently";  // matching must not use the text
    Write(f.file("growing"), std::string(5000, 'x'));
    unlink(f.file("gone").c_str());
    l.list.Synchronize();
    // The deleted file's row goes away, and the grown file's row updates in place: 5000 bytes show
    // as "5 KB".
    QCOMPARE(l.list.RowCount(), 1);
    QCOMPARE(Cell(l.list, 0, 1), QString("5 KB"));
  }

  void bigFolderIsReadAgainWhole() {
    for (int count : {5, 301}) {
      Folder f;
      for (int i = 0; i < count; ++i) Write(f.file(std::to_string(i) + ".f"), "");
      ListOn l(f.qpath());
      int populated = 0;
      l.list.OnPopulated = [&] { ++populated; };
      Write(f.file("extra"), "");
      l.list.Synchronize();
      QVERIFY(l.list.RowOf("extra") >= 0);
      // In a 5-file folder, the added file is merged in without OnPopulated. In a 301-file folder,
      // the sync rereads the whole folder and fires OnPopulated once.
      QCOMPARE(populated, count > 300 ? 1 : 0);
    }
  }

  void renameRefusesExistingName() {
    Folder f;
    Write(f.file("a"), "a");
    Write(f.file("b"), "b");
    ListOn l(f.qpath());
    QStringList renamed;
    l.list.OnOperation = [&](TJamShellList*, TJamShellOperations ops, const QStringList& files, const QString&) {
      if (ops & sopRename) renamed << files;
    };
    auto* model = l.list.Model();
    // Renaming onto the existing "b" fails, leaves "a" on disk and reports no operation. Empty,
    // ".", ".." and names with a slash fail too.
    QVERIFY(!model->setData(model->index(l.list.RowOf("a"), 0), "b", Qt::EditRole));
    QVERIFY(Exists(f.file("a")));
    QVERIFY(renamed.isEmpty());
    for (QString bad : {"", ".", "..", "x/y"})
      QVERIFY(!model->setData(model->index(l.list.RowOf("a"), 0), bad, Qt::EditRole));
    QVERIFY(model->setData(model->index(l.list.RowOf("a"), 0), "A", Qt::EditRole));  // another name here
    QVERIFY(Exists(f.file("A")) && Exists(f.file("b")));
    // OnOperation reports the old full path of the renamed entry.
    QCOMPARE(renamed, QStringList{f.qpath() + "/a"});
    QVERIFY(l.list.RowOf("A") >= 0);
  }

  void nonUtf8NameListedRenamedAndTrashed() {
    Folder f;
    const std::string odd = "\xC7\xD1\xB1\xDB";  // code page 949 bytes
    Write(f.file(odd), "x");
    Write(f.file(odd + "2"), "y");
    ListOn l(f.qpath());
    QCOMPARE(l.list.RowCount(), 2);
    // The model's RowOf takes the raw name bytes, so it finds the row even though the caption
    // cannot show them.
    const int row = l.list.Model()->RowOf(odd);
    QVERIFY(row >= 0);
    QVERIFY(l.list.Model()->setData(l.list.Model()->index(row, 0), "plain", Qt::EditRole));
    QVERIFY(Exists(f.file("plain")));
    QVERIFY(!Exists(f.file(odd)));

    const int other = l.list.Model()->RowOf(odd + "2");
    l.list.CurrentView()->selectionModel()->select(l.list.Model()->index(other, 0),
                                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The delete command acts on the selected row, and that row leaves the model.
    QVERIFY(l.list.InvokeCommand("delete"));
    QVERIFY(!Exists(f.file(odd + "2")));
    QCOMPARE(l.list.Model()->RowOf(odd + "2"), -1);
  }

  void deleteRemovesOnlyWhatWasDeleted() {
    Folder f;
    Write(f.file("a"), "");
    Write(f.file("b"), "");
    Write(f.file("c"), "");
    ListOn l(f.qpath());
    QStringList reported;
    l.list.OnOperation = [&](TJamShellList*, TJamShellOperations ops, const QStringList& files, const QString&) {
      if (ops & sopDelete) reported = files;
    };
    l.list.SetSelectedPaths({"a", "b"});
    QCOMPARE(l.list.GetSelectedPaths(), (QStringList{"a", "b"}));
    unlink(f.file("b").c_str());  // gone before the command: it cannot be trashed
    l.list.InvokeCommand("delete");
    // Only "a" is reported, since "b" was already gone. "a" leaves the rows and "c" is untouched.
    QCOMPARE(reported, QStringList{f.qpath() + "/a"});
    QVERIFY(Exists(f.file("c")));
    QCOMPARE(l.list.RowOf("a"), -1);
    QVERIFY(l.list.RowOf("c") >= 0);
  }

  void newFolderRules() {
    Folder f;
    ListOn l(f.qpath());
    // An empty name makes a folder named "New Folder", and the same name again is refused.
    QVERIFY(l.list.CreateNewFolder("", false));
    QVERIFY(Exists(f.file("New Folder")));
    QVERIFY(!l.list.CreateNewFolder("New Folder", false));  // never over an existing entry
    for (QString bad : {".", "..", "a/b"}) QVERIFY(!l.list.CreateNewFolder(bad, false));
    // A backslash is an ordinary character in a name. With true, the new folder becomes the
    // selection.
    QVERIFY(l.list.CreateNewFolder("back\\slash", true));
    QVERIFY(Exists(f.file("back\\slash")));
    QCOMPARE(l.list.GetSelectedPaths(), QStringList{"back\\slash"});
  }

  void enteringAFolderAndGoingUp() {
    Folder f;
    MakeDir(f.file("inner"));
    Write(f.file("inner/x"), "");
    ListOn l(f.qpath());
    l.list.ShowParentFolder = true;
    l.list.SetSelectedPaths({"inner"});
    // "default" on a selected folder enters it.
    QVERIFY(l.list.InvokeCommand("default"));
    QCOMPARE(l.list.Path(), f.qpath() + "/inner/");
    QCOMPARE(Captions(l.list), (QStringList{" .. ", "x"}));
    l.list.CurrentView()->selectionModel()->select(l.list.Model()->index(0, 0),
                                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QVERIFY(l.list.GetSelectedPaths().isEmpty());  // the parent entry is never a path
    // With the parent entry selected, "default" goes up one level.
    QVERIFY(l.list.InvokeCommand("default"));
    QCOMPARE(l.list.Path(), f.qpath() + "/");
  }

  void pasteAsksBeforeReplacing() {
    Folder src, dst;
    Write(src.file("f.txt"), "new");
    Write(dst.file("f.txt"), "old");
    ListOn l(dst.qpath());
    ShellClipboard::Put({src.file("f.txt")}, false);
    QStringList asked;
    bool answer = false;
    // The hook receives the names that would be replaced. Returning false cancels the paste, so
    // the command returns false and the old file stays.
    l.list.Browser()->AskReplace = [&](const QStringList& names) {
      asked = names;
      return answer;
    };
    QVERIFY(!l.list.InvokeCommand("paste"));
    QCOMPARE(asked, QStringList{"f.txt"});
    answer = true;
    QStringList pasted;
    l.list.OnOperation = [&](TJamShellList*, TJamShellOperations ops, const QStringList& files, const QString&) {
      if (ops & sopPaste) pasted = files;
    };
    QVERIFY(l.list.InvokeCommand("paste"));
    // The paste finishes later: it reports the source paths through OnOperation and leaves the new
    // contents in place.
    QTRY_COMPARE_WITH_TIMEOUT(pasted, QStringList{src.qpath() + "/f.txt"}, 5000);
    QFile result(dst.qpath() + "/f.txt");
    QVERIFY(result.open(QIODevice::ReadOnly));
    QCOMPARE(result.readAll(), QByteArray("new"));
  }

  // Without a hook the real box asks, "아니오(&N)" its default as a replace
  // question's is: only Y replaces.
  void pasteReplaceQuestionKeys_data() {
    // Each row supplies the keys to press in the question box and whether they should lead to a
    // replace.
    test::AddReplaceQuestionRows();
  }

  void pasteReplaceQuestionKeys() {
    QFETCH(QKeySequence, keys);
    QFETCH(bool, replaced);
    Folder src, dst;
    Write(src.file("f.txt"), "new");
    Write(dst.file("f.txt"), "old");
    ListOn l(dst.qpath());
    ShellClipboard::Put({src.file("f.txt")}, false);
    auto seen = mirvanel::test::AnswerNextQuestion(keys);
    // The command's result tells whether the keys answered yes. The box must have closed after
    // showing the question with the existing name on a second line.
    QCOMPARE(l.list.InvokeCommand("paste"), replaced);
    QVERIFY(seen->closed);
    QCOMPARE(seen->text, QString("이미 있는 항목을 바꾸시겠습니까?\nf.txt"));
    QCOMPARE(seen->buttons, (QStringList{"예(&Y)", "아니오(&N)"}));
    QCOMPARE(seen->defaultButton, QString("아니오(&N)"));
    QCOMPARE(seen->focused, seen->defaultButton);
    const auto contents = [&] {
      QFile result(dst.qpath() + "/f.txt");
      return result.open(QIODevice::ReadOnly) ? result.readAll() : QByteArray();
    };
    // The copy may finish later, so the file contents are polled until they show the expected side
    // of the answer.
    QTRY_COMPARE_WITH_TIMEOUT(contents(), QByteArray(replaced ? "new" : "old"), 5000);
  }

  void cutMarkersRoundTrip() {
    std::unique_ptr<QMimeData> data(ShellClipboard::MakeMimeData({"/tmp/a b", "/tmp/\xE9"}, true));
    bool cut = false;
    // PathsOf reports the cut flag and returns the paths byte for byte, including the byte that is
    // not UTF-8.
    auto paths = ShellClipboard::PathsOf(data.get(), &cut);
    QVERIFY(cut);
    QCOMPARE(paths, (std::vector<std::string>{"/tmp/a b", "/tmp/\xE9"}));
    // The GNOME copied-files format starts with "cut", followed by file URLs with the space
    // percent-encoded.
    QVERIFY(data->data("x-special/gnome-copied-files").startsWith("cut\nfile:///tmp/a%20b"));
  }

  void folderDroppedIntoItselfIsRefused() {
    Folder f;
    MakeDir(f.file("box"));
    MakeDir(f.file("box/inner"));
    ListOn l(f.qpath());
    std::unique_ptr<QMimeData> data(ShellClipboard::MakeMimeData({f.file("box")}, false));
    // Moving box onto its own row is refused.
    QVERIFY(!l.list.DropFiles(data.get(), Qt::MoveAction, l.list.RowOf("box")));
    l.list.SetPath(f.qpath() + "/box");
    // Copying box into its own subfolder inner is refused too, and nothing is created there.
    QVERIFY(!l.list.DropFiles(data.get(), Qt::CopyAction, l.list.RowOf("inner")));
    QVERIFY(Exists(f.file("box/inner")));
    QVERIFY(!Exists(f.file("box/inner/box")));
  }

  void thumbnailsArriveForPictures() {
    Folder f;
    QImage picture(300, 150, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(f.qpath() + "/red.png"));
    Write(f.file("text.txt"), "not a picture");
    ListOn l(f.qpath());
    l.list.SetThumbnails(true);
    const int row = l.list.RowOf("red.png");
    // Asking for the decoration role, as a view does, is what starts a thumbnail request.
    l.list.Model()->data(l.list.Model()->index(row, 0), Qt::DecorationRole);  // the view asks
    l.list.Model()->data(l.list.Model()->index(l.list.RowOf("text.txt"), 0), Qt::DecorationRole);
    QTRY_VERIFY_WITH_TIMEOUT(!l.list.Item(row).thumbnail.isNull(), 5000);
    // The stored thumbnail is 100×100, while Make scales the 300×150 picture to fit with its
    // aspect kept, giving 100×50. The text file gets no thumbnail.
    QCOMPARE(l.list.Item(row).thumbnail.size(), QSize(100, 100));
    QVERIFY(l.list.Item(l.list.RowOf("text.txt")).thumbnail.isNull());
    QCOMPARE(TJamThumbnailThread::Make(f.file("red.png"), QSize(100, 100)).size(), QSize(100, 50));
  }

  void thumbnailForAGoneReceiverIsDropped() {
    Folder f;
    QImage picture(20, 20, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QVERIFY(picture.save(f.qpath() + "/blue.png"));
    bool called = false;
    auto* receiver = new QObject;
    // Deleting receiver before the result is delivered must keep the callback from running.
    TJamThumbnailThread::Start(f.file("blue.png"), QSize(10, 10), receiver, [&](const QImage&) { called = true; });
    delete receiver;
    QVERIFY(TJamThumbnailThread::Pool()->waitForDone(5000));
    // Waiting for the pool and then processing events delivers any queued result, so a wrongful
    // call would show up here.
    QCoreApplication::processEvents();
    QVERIFY(!called);
  }

  void keys_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("path");      // shown folder afterwards, relative
    QTest::addColumn<bool>("fileKept");     // "file" still on disk
    QTest::addColumn<int>("selected");
    // Enter on "sub" opens it with nothing selected. Delete trashes "file" unless ReadOnly is set,
    // which keeps the file and its selection. Ctrl+A selects both entries, and Backspace goes to
    // the parent folder.
    QTest::newRow("Enter opens the folder") << int(Qt::Key_Return) << 0 << false << "/sub/" << true << 0;
    QTest::newRow("Delete trashes") << int(Qt::Key_Delete) << 0 << false << "/" << false << 0;
    QTest::newRow("Delete when read-only") << int(Qt::Key_Delete) << 0 << true << "/" << true << 1;
    QTest::newRow("Ctrl+A selects all") << int(Qt::Key_A) << int(Qt::ControlModifier) << false << "/" << true << 2;
    QTest::newRow("Backspace goes up") << int(Qt::Key_Backspace) << 0 << false << "" << true << 1;
  }
  void keys() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, readOnly);
    QFETCH(QString, path);
    QFETCH(bool, fileKept);
    QFETCH(int, selected);
    Folder f;
    MakeDir(f.file("sub"));
    Write(f.file("file"), "");
    ListOn l(f.qpath());
    l.list.ReadOnly = readOnly;
    // Enter needs the folder selected; the other keys act on "file".
    l.list.SetSelectedPaths({key == Qt::Key_Return ? "sub" : "file"});
    QTest::keyClick(l.list.CurrentView(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // An empty path means the folder above, where the left folder is selected.
    QCOMPARE(l.list.Path(), path.isEmpty() ? QFileInfo(f.qpath()).path() + "/" : f.qpath() + path);
    QCOMPARE(l.list.SelectedCount(), selected);
    QCOMPARE(Exists(f.file("file")), fileKept);
  }

  void f2StartsEditingTheFirstSelected() {
    Folder f;
    Write(f.file("a"), "");
    Write(f.file("b"), "");
    ListOn l(f.qpath());
    l.list.show();
    l.list.SetSelectedPaths({"a", "b"});
    // With two names selected, rename opens the editor on the first one, "a".
    QVERIFY(l.list.InvokeCommand("rename"));
    QLineEdit* editor = l.list.CurrentView()->findChild<QLineEdit*>();
    QVERIFY(editor);
    QCOMPARE(editor->text(), QString("a"));
    l.list.ReadOnly = true;
    // In read-only mode, rename is refused.
    QVERIFY(!l.list.InvokeCommand("rename"));
  }

  // Drags from the program's own windows reach the owner's hooks, in the
  // list's coordinates; a shell file list the owner refuses still copies.
  void ownDragsReachTheHooksShellDropsStillCopy() {
    Folder f, src;
    Write(f.file("a"), "");
    Write(f.file("b"), "");
    Write(src.file("dropped"), "x");
    ListOn l(f.qpath());
    l.list.resize(400, 300);
    l.list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&l.list));
    int asked = 0;
    int droppedRow = -2;
    l.list.OnDragOver = [&](const QMimeData* data, QObject*, const QPoint&) {
      ++asked;
      // Only the own format is accepted. The hook is asked on enter, move and drop, three times in
      // all.
      return data->hasFormat("application/x-own");
    };
    // The drop position arrives in the list's coordinates, so GetItemAt turns it into a row.
    l.list.OnDragDrop = [&](const QMimeData*, QObject*, const QPoint& pos) { droppedRow = l.list.GetItemAt(pos); };
    QAbstractItemView* view = l.list.CurrentView();
    const QPoint onB = view->visualRect(l.list.Model()->index(l.list.RowOf("b"), 0)).center();

    QMimeData own;
    own.setData("application/x-own", "1");
    QDragEnterEvent enter(onB, Qt::CopyAction, &own, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QDragMoveEvent move(onB, Qt::CopyAction, &own, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    QVERIFY(move.isAccepted());
    QDropEvent drop(onB, Qt::CopyAction, &own, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(droppedRow, l.list.RowOf("b"));
    QCOMPARE(asked, 3);

    std::unique_ptr<QMimeData> files(ShellClipboard::MakeMimeData({src.file("dropped")}, false));
    // A point near the bottom right corner of the viewport, below the rows, so the drop targets
    // the shown folder itself.
    const QPoint empty(view->viewport()->width() - 5, view->viewport()->height() - 5);
    QDragEnterEvent enter2(empty, Qt::CopyAction, files.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &enter2);
    QDropEvent drop2(empty, Qt::CopyAction, files.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &drop2);
    QCOMPARE(droppedRow, l.list.RowOf("b"));  // not the owner's
    // The hook refused the file list, yet the list copies the file by itself, later.
    QTRY_VERIFY_WITH_TIMEOUT(Exists(f.file("dropped")), 5000);
  }

  // With the shell's menu off, a right click on empty space shows the
  // control's own menu (the only way to a new folder in an empty folder);
  // a background menu, when set, comes first.
  void ownMenuOnEmptySpace_data() {
    QTest::addColumn<bool>("shellMenu");
    QTest::addColumn<bool>("background");
    QTest::addColumn<QString>("shown");
    // With the shell menu off, the own PopupMenu shows, or a set BackgroundPopupMenu shows
    // instead. With the shell menu on, neither shows.
    QTest::newRow("shell menu off") << false << false << "own";
    QTest::newRow("background menu set") << false << true << "background";
    QTest::newRow("shell menu on") << true << false << "";
  }
  void ownMenuOnEmptySpace() {
    QFETCH(bool, shellMenu);
    QFETCH(bool, background);
    QFETCH(QString, shown);
    Folder f;
    ListOn l(f.qpath());
    l.list.resize(300, 200);
    l.list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&l.list));
    QMenu own, back;
    own.addAction("x");
    back.addAction("y");
    l.list.ShellContextMenu = shellMenu;
    l.list.PopupMenu = &own;
    if (background) l.list.BackgroundPopupMenu = &back;
    QAbstractItemView* view = l.list.CurrentView();
    // Emitting the view's signal stands in for a right click at a point with no rows.
    emit view->customContextMenuRequested(QPoint(20, 20));
    QCOMPARE(own.isVisible(), shown == "own");
    QCOMPARE(back.isVisible(), shown == "background");
    // The menus are hidden so they do not stay open after the test.
    own.hide();
    back.hide();
  }

  // The verb filter hears every verb, rename included, and can stop it.
  void verbFilterCanStopAVerb() {
    Folder f;
    Write(f.file("a"), "");
    ListOn l(f.qpath());
    l.list.show();
    QStringList heard;
    // The filter hears each verb before it runs. Setting execute to false stops the verb, so the
    // file stays and no editor opens.
    l.list.OnContextMenuSelect = [&](const QString& verb, bool& execute) {
      heard << verb;
      execute = false;
    };
    l.list.SetSelectedPaths({"a"});
    QVERIFY(!l.list.InvokeCommand("delete"));
    QVERIFY(!l.list.InvokeCommand("rename"));
    QVERIFY(Exists(f.file("a")));
    QVERIFY(!l.list.CurrentView()->findChild<QLineEdit*>());
    QCOMPARE(heard, (QStringList{"delete", "rename"}));
    // A filter that leaves execute alone lets delete run.
    l.list.OnContextMenuSelect = [&](const QString&, bool&) {};
    QVERIFY(l.list.InvokeCommand("delete"));
    QVERIFY(!Exists(f.file("a")));
  }

  // A folder whose name is not UTF-8 is reached and reported by its bytes.
  void bytePathsKeepNamesThatAreNotUtf8() {
    Folder f;
    const std::string odd = f.file("\xC7\xD1\xB1\xDB");
    MakeDir(odd);
    Write(odd + "/in\xE9", "");
    TJamShellList list;
    // SetPathBytes takes the folder's raw bytes, and PathBytes gives the same bytes back.
    list.SetPathBytes(odd);
    QCOMPARE(list.PathBytes(), odd);
    QCOMPARE(list.RowCount(), 1);
    QCOMPARE(list.ItemPathBytes(0), odd + "/in\xE9");
    QVERIFY(list.Path().contains(QChar(0xFFFD)));  // the text is only for showing
    // A row index past the end gives an empty string.
    QCOMPARE(list.ItemPathBytes(5), std::string());
    // A path that names a file throws, and the shown folder stays the same.
    QVERIFY_THROWS_EXCEPTION(EShellBrowserError, list.SetPathBytes(odd + "/in\xE9"));
    QCOMPARE(list.PathBytes(), odd);
    // QTemporaryDir cannot remove names that are not UTF-8.
    unlink((odd + "/in\xE9").c_str());
    rmdir(odd.c_str());
  }

  // Enter ends the rename and nothing else: the renamed folder is not entered.
  void enterEndsARenameOnly() {
    Folder f;
    MakeDir(f.file("a"));
    ListOn l(f.qpath());
    l.list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&l.list));
    l.list.SetSelectedPaths({"a"});
    QVERIFY(l.list.InvokeCommand("rename"));
    QLineEdit* editor = l.list.CurrentView()->findChild<QLineEdit*>();
    QVERIFY(editor);
    editor->setText("b");
    // Enter is taken by the editor: the rename completes and the list stays in the parent folder
    // rather than entering "b".
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_VERIFY(Exists(f.file("b")));
    QCOMPARE(l.list.Path(), f.qpath() + "/");
    QVERIFY(l.list.RowOf("b") >= 0);
  }

  void viewStylesShareOneSelection() {
    Folder f;
    Write(f.file("a"), "");
    Write(f.file("b"), "");
    ListOn l(f.qpath());
    l.list.SetSelectedPaths({"b"});
    for (int style : {0, 1, 2, 3}) {
      // Switching among all four view styles keeps the same selection.
      l.list.SetViewStyle(style);
      QCOMPARE(l.list.ViewStyle(), style);
      QCOMPARE(l.list.GetSelectedPaths(), QStringList{"b"});
    }
    // Turning thumbnails on switches to style 0, and choosing style 3 turns thumbnails off.
    l.list.SetThumbnails(true);
    QCOMPARE(l.list.ViewStyle(), 0);
    l.list.SetViewStyle(3);
    QVERIFY(!l.list.Thumbnails());
  }
};

QTEST_MAIN(ShellListTest)
#include "ShellListTest.moc"
