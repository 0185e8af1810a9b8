// The local folder frame: the path box and its history, the view styles, the
// pop-up menu's enabling and commands, drops of stored files (which folder
// receives them), and the frame in the main window (shown by its command or
// at start, stored at close).
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "client/dialogs/MessageBoxes.h"
#include "client/localfolder/FolderHistory.h"
#include "client/localfolder/Tframefolder.h"
#include "client/main/FileListRow.h"
#include "client/main/Tfrmmain.h"
#include "engine/TSimpleConfig.h"
#include "platform/Folders.h"
#include "shellbrowser/TJamShellList.h"
#include "shellbrowser/TJamShellListItem.h"
#include "shellbrowser/TJamShellListModel.h"
#include "shellbrowser/TJamShellTree.h"
#include "shellbrowser/TJamShellTreeItem.h"
#include "tests/support/WidgetArtifacts.h"
#include "client/main/FileListModel.h"
#include "client/transfer/Tframetrans.h"
#include "client/widgets/Tadvlistview2.h"
#include "tests/stored/StoredWindowSupport.h"
#include "tests/widgets/FakeTrayBackend.h"
#include "tools/testblog/TestBlog.h"

using namespace mirvanel;

namespace {

struct Box {
  MessageBoxes::Kind kind;
  QString text;
};

// Creates or truncates the file in binary mode and writes the bytes unchanged; a failure to open
// is not reported, so a bad path only shows up in later checks.
void Write(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// Returns the whole file as raw bytes, with no newline translation; a file that cannot be opened
// gives an empty string.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Uses lstat, so the entry itself is checked and a symbolic link is not followed; the tests use it
// to prove that deleted entries are gone.
bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// "$" stands for the test's folder.
QByteArray Expand(const QString& text, const QString& base) { return QFile::encodeName(QString(text).replace("$", base)); }

// Expands each text in order; for example, "$/abc" with base "/tmp/q" gives the bytes
// "/tmp/q/abc", and an empty base leaves texts without "$" as they are.
QList<QByteArray> ExpandAll(const QStringList& texts, const QString& base) {
  QList<QByteArray> out;
  for (const QString& t : texts) out << Expand(t, base);
  return out;
}

// findChild searches all descendants of pM3, so it also finds the actions inside the view-style
// submenu; it returns null when no action has that name.
QAction* Item(Tframefolder& frame, const char* name) { return frame.pM3()->findChild<QAction*>(name); }

// The point at the middle of a list row, in the list's coordinates.
QPoint RowPoint(TJamShellList* list, int row) {
  // Goes through CurrentView because the list shows its rows in whichever view its style selects;
  // mapTo turns the row centre from viewport coordinates into the list's own coordinates, which
  // the drop handlers take.
  QAbstractItemView* view = list->CurrentView();
  return view->viewport()->mapTo(list, view->visualRect(list->Model()->index(row, 0)).center());
}

// The history file that a new Tframefolder loads when it is built, and that the main window writes
// when it closes, as the tests below check.
std::string HistoryFile() { return DataFolder() + "/folder.dat"; }

}  // namespace

// Each slot runs between init and cleanup, so message boxes never block: they are recorded in
// boxes_ and answered with answer_.
class LocalFrameTest : public QObject {
  Q_OBJECT
private slots:
  // Its own folders: the window tests of other programs share the scratch
  // home and would read this test's config.ini and folder.dat.
  void initTestCase() {
    // If the scratch home cannot be made, the whole run stops here rather than writing into a
    // shared folder.
    QVERIFY(home_.isValid());
    // Set before any frame or window is built, so every later DataFolder and ConfigFolder lookup
    // in this run resolves under home_.
    qputenv("MIRVANEL_HOME", QFile::encodeName(home_.path()));
  }

  // QtTest calls this before every test function, and before each data row, so no state carries
  // over between rows.
  void init() {
    boxes_.clear();
    answer_ = true;
    // The responder stands in for every message box: it records the kind and text and returns
    // answer_, so a test sets answer_ before the action that asks.
    MessageBoxes::SetResponder([this](MessageBoxes::Kind kind, const QString& text) {
      boxes_.push_back({kind, text});
      return answer_;
    });
    // The data folder must exist before Write can create folder.dat there; removing the file makes
    // each test start with an empty history unless it writes one itself.
    QDir().mkpath(QString::fromStdString(DataFolder()));
    std::remove(HistoryFile().c_str());
    // The config is one shared instance, so values left by an earlier test (for example
    // c_shellvisible set to true) are reset here before any window reads them.
    TSimpleConfig& s = TSimpleConfig::Instance();
    s.c_shellviewstyle = 3;
    s.c_shellwidth = 150;
    s.c_shellheight = 150;
    s.c_shellvisible = false;
    s.c_serverautostart = false;  // its port may be taken on a shared machine
  }
  // The responder is cleared after each test so that it no longer points at this object's members.
  void cleanup() { MessageBoxes::SetResponder(nullptr); }

  // "이동": the folder changes first, then a path that is not yet in the
  // history (letter case aside) goes first; a folder that cannot be found
  // changes neither the folder nor the history.
  void pathBoxHistory_data() {
    // Each row gives the history file's paths, the text typed into the box, the expected history,
    // the list's folder afterwards and the expected error text; "$" is replaced by the row's
    // temporary folder.
    QTest::addColumn<QStringList>("history");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QString>("shown");  // the list's folder afterwards
    QTest::addColumn<QString>("error");
    QTest::newRow("new path goes first") << QStringList{"$/def"} << "$/abc" << QStringList{"$/abc", "$/def"} << "$/abc"
                                         << "";
    // "$/ABC" is not a folder on disk, yet it matches the typed "$/abc" when letter case is
    // ignored, so the history stays as it was, but the list still moves to the real "abc".
    QTest::newRow("other letter case adds nothing")
        << QStringList{"$/def", "$/ABC"} << "$/abc" << QStringList{"$/def", "$/ABC"} << "$/abc" << "";
    // Only "äbc" is created, so the list moves there while the history keeps "ÄBC"; this needs a
    // case comparison that handles letters beyond ASCII.
    QTest::newRow("other case beyond ASCII") << QStringList{"$/ÄBC"} << "$/äbc" << QStringList{"$/ÄBC"} << "$/äbc" << "";
    QTest::newRow("same path moves nothing") << QStringList{"$/def", "$/abc"} << "$/abc"
                                             << QStringList{"$/def", "$/abc"} << "$/abc" << "";
    QTest::newRow("blanks around are trimmed") << QStringList{} << "  $/abc  " << QStringList{"$/abc"} << "$/abc" << "";
    QTest::newRow("folder not found") << QStringList{"$/def"} << "$/missing" << QStringList{"$/def"} << "$/def"
                                      << "Cannot Find Folder: $/missing";
    // Text that trims to nothing neither moves the list nor shows an error.
    QTest::newRow("blank text") << QStringList{"$/def"} << "   " << QStringList{"$/def"} << "$/def" << "";
  }
  void pathBoxHistory() {
    QFETCH(QStringList, history);
    QFETCH(QString, typed);
    QFETCH(QStringList, after);
    QFETCH(QString, shown);
    QFETCH(QString, error);
    QTemporaryDir dir;
    const QString base = dir.path();
    for (const char* name : {"abc", "def", "äbc"}) QVERIFY(QDir(base).mkdir(QString::fromUtf8(name)));
    std::string file;
    // The history is written as one path per line, in bytes, before the frame is built, because
    // the frame loads it when it is constructed.
    for (const QByteArray& p : ExpandAll(history, base)) file += p.toStdString() + "\n";
    Write(HistoryFile(), file);

    Tframefolder frame;
    frame.LinkShell();
    // Starting on "def" lets the "folder not found" row show that the list stayed where it was.
    frame.ShowFolder((base + "/def").toStdString());
    // setEditText puts the text in the box as typing would, without choosing a history entry;
    // TBItem2Click is what "이동" runs.
    frame.folderbox()->setEditText(QString(typed).replace("$", base));
    frame.TBItem2Click();
    QCOMPARE(frame.History(), ExpandAll(after, base));
    QCOMPARE(QByteArray::fromStdString(frame.JamShellList1()->PathBytes()), Expand(shown, base));
    // After a successful move, the box shows the list's folder with a trailing slash; rows with an
    // error or blank text are skipped, because there the box keeps what was typed.
    if (error.isEmpty() && !typed.trimmed().isEmpty())
      QCOMPARE(frame.folderbox()->currentText(), QString(shown).replace("$", base) + "/");
    if (error.isEmpty()) {
      QVERIFY(boxes_.empty());
    } else {
      QCOMPARE(boxes_.size(), 1u);
      QCOMPARE(boxes_[0].kind, MessageBoxes::Kind::Error);
      // QString::replace changes error in place, which is why the "$" form is compared only once.
      QCOMPARE(boxes_[0].text, error.replace("$", base));
    }
  }

  // Enter in the path box does what "이동" does; the box adds nothing itself.
  void enterInThePathBox() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("x"));
    Tframefolder frame;
    // The frame is shown and exposed so that the line edit can take focus and real key events.
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QLineEdit* edit = frame.folderbox()->lineEdit();
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, dir.path() + "/x");
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(frame.JamShellList1()->Path(), dir.path() + "/x/");
    // The history keeps the path as typed, without the slash, while the list and the box show it
    // with a trailing slash.
    QCOMPARE(frame.History(), QList<QByteArray>{QFile::encodeName(dir.path() + "/x")});
    QCOMPARE(frame.folderbox()->currentText(), dir.path() + "/x/");
  }

  // A folder whose name is not UTF-8: shown, gone to again from the box and
  // kept in folder.dat by its bytes.
  void historyKeepsBytes() {
    QTemporaryDir dir;
    // The last path part is made of bytes that are not valid UTF-8, and POSIX mkdir creates it, so
    // no QString conversion touches the name.
    const std::string odd = dir.path().toStdString() + "/\xC7\xD1\xB1\xDB";
    QVERIFY(mkdir(odd.c_str(), 0755) == 0);
    {
      Tframefolder frame;
      frame.LinkShell();
      frame.ShowFolder(odd);
      // The box can only show such a name with replacement characters, so its text alone cannot
      // lead back to the folder.
      QVERIFY(frame.folderbox()->currentText().contains(QChar(0xFFFD)));
      // "이동" must still reach the folder by its bytes; the history entry keeps the trailing slash
      // of the path the box showed.
      frame.TBItem2Click();
      QCOMPARE(frame.JamShellList1()->PathBytes(), odd);
      QCOMPARE(frame.History(), QList<QByteArray>{QByteArray::fromStdString(odd + "/")});
      // The save is called directly, and the frame goes out of scope at the end of this block,
      // before the file is read.
      QVERIFY(frame.SaveHistory(HistoryFile()));
    }
    QCOMPARE(Read(HistoryFile()), odd + "/\n");
    // A new frame loads folder.dat when it is constructed, so the entry comes back byte for byte.
    Tframefolder again;
    QCOMPARE(again.History(), QList<QByteArray>{QByteArray::fromStdString(odd + "/")});
    again.folderbox()->setCurrentIndex(0);
    again.TBItem2Click();
    QCOMPARE(again.JamShellList1()->PathBytes(), odd);
    QVERIFY(boxes_.empty());
    rmdir(odd.c_str());
  }

  // folder.dat keeps the newest 50 paths, written whole through a temporary
  // file; the box keeps no more than it would write.
  void historyIsCappedAndWrittenWhole() {
    // The history file is written in a temporary folder, so the check on the folder's entries sees
    // only what the save left behind.
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("new"));
    QList<QByteArray> paths;
    std::string file;
    // Sixty entries, "/old/0" to "/old/59", are ten more than a save keeps.
    for (int i = 0; i < 60; ++i) {
      paths << QByteArray("/old/") + QByteArray::number(i);
      file += paths.back().toStdString() + "\r\n";  // CR LF lines read as well
    }
    const std::string target = dir.path().toStdString() + "/folder.dat";
    Write(target, file);
    Tframefolder frame;
    QVERIFY(frame.LoadHistory(target));
    // Loading keeps all sixty entries in file order.
    QCOMPARE(frame.History(), paths);
    QVERIFY(frame.SaveHistory(target));
    // The written file uses LF line ends: a CR would stay inside each split entry, and the
    // comparison with the first fifty would fail.
    QCOMPARE(ExpandAll(QString::fromStdString(Read(target)).split('\n', Qt::SkipEmptyParts), ""), paths.mid(0, 50));

    frame.folderbox()->setEditText(dir.path() + "/new");
    frame.TBItem2Click();
    QCOMPARE(frame.History().size(), kFolderHistoryMax);
    QCOMPARE(frame.History().first(), QFile::encodeName(dir.path() + "/new"));
    // After "/new" is put first, the list holds fifty entries: "/new" and then "/old/0" to
    // "/old/48", so the last one is paths[48].
    QCOMPARE(frame.History().last(), paths[48]);
    // Hidden is included so that a leftover temporary file whose name starts with a dot would also
    // fail the check.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"folder.dat"});
  }

  // The view style items set the list's style and store it.
  void viewStyles_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("style");
    QTest::newRow("큰 아이콘") << "mnushellviewstyle1" << 0;
    QTest::newRow("작은 아이콘") << "mnushellviewstyle2" << 1;
    QTest::newRow("간단히") << "mnushellviewstyle3" << 2;
    QTest::newRow("자세히 stores 3") << "mnushellviewstyle4" << 3;
  }
  void viewStyles() {
    QFETCH(QString, item);
    QFETCH(int, style);
    // For the row that expects style 1, the start style is 2; every other row starts at 1, so each
    // trigger changes the style.
    TSimpleConfig::Instance().c_shellviewstyle = style == 1 ? 2 : 1;  // start somewhere else
    Tframefolder frame;
    // The frame takes its view style from the config when it is constructed.
    QCOMPARE(frame.JamShellList1()->ViewStyle(), int(TSimpleConfig::Instance().c_shellviewstyle));
    Item(frame, qPrintable(item))->trigger();
    QCOMPARE(int(TSimpleConfig::Instance().c_shellviewstyle), style);
    QCOMPARE(frame.JamShellList1()->ViewStyle(), style);
    // pM3Popup refreshes the check marks, and then only the triggered item may be checked.
    frame.pM3Popup();
    for (int i = 1; i <= 4; ++i) {
      const QString name = QString("mnushellviewstyle%1").arg(i);
      QCOMPARE(Item(frame, qPrintable(name))->isChecked(), name == item);
    }
  }

  void menuItems() {
    // The expected menu, in order: object name, caption and shortcut; N6 has an empty caption
    // because it is the separator.
    Tframefolder frame;
    const struct {
      const char* name;
      const char* caption;
      QKeySequence shortcut;
    } items[] = {{"mnu_upload", "업로드 하기", {}},
                 {"mnushellviewstyle", "보기", {}},
                 {"N10", "모두선택", QKeySequence(Qt::CTRL | Qt::Key_A)},
                 {"N6", "", {}},
                 {"mnushellnewfolder", "새 폴더", {}},
                 {"N5", "이름 바꾸기", QKeySequence(Qt::Key_F2)},
                 {"N7", "삭제하기", QKeySequence(Qt::Key_Delete)},
                 {"N4", "새로고침", QKeySequence(Qt::Key_F5)},
                 {"N12", "속성", {}}};
    const QList<QAction*> actions = frame.pM3()->actions();
    QCOMPARE(actions.size(), int(std::size(items)));
    for (int i = 0; i < actions.size(); ++i) {
      QCOMPARE(actions[i]->objectName(), QString(items[i].name));
      QCOMPARE(actions[i]->text(), QString::fromUtf8(items[i].caption));
      QCOMPARE(actions[i]->shortcut(), items[i].shortcut);
    }
    QVERIFY(actions[3]->isSeparator());
    QStringList views;
    // The captions of the "보기" submenu, which hold the four view-style items.
    for (QAction* a : actions[1]->menu()->actions()) views << a->text();
    QCOMPARE(views, (QStringList{"큰 아이콘", "작은 아이콘", "간단히", "자세히"}));
  }

  // What the pop-up enables, by the selection and whether the main window can upload.
  void popupEnabling_data() {
    QTest::addColumn<int>("selected");
    QTest::addColumn<bool>("canUpload");
    QTest::addColumn<QString>("enabled");  // the items enabled, in menu order
    // With nothing selected, only upload, view, new folder and refresh are enabled here; this row
    // can upload, so mnu_upload is on.
    QTest::newRow("nothing selected") << 0 << true << "mnu_upload mnushellviewstyle mnushellnewfolder N4";
    QTest::newRow("one selected, no stored folder") << 1 << false
                                                    << "mnushellviewstyle N10 mnushellnewfolder N5 N7 N4 N12";
    // The same items as with one selection, except rename (N5), which needs exactly one selected
    // item.
    QTest::newRow("two selected: no rename") << 2 << true << "mnu_upload mnushellviewstyle N10 mnushellnewfolder N7 N4 N12";
  }
  void popupEnabling() {
    QFETCH(int, selected);
    QFETCH(bool, canUpload);
    QFETCH(QString, enabled);
    QTemporaryDir dir;
    for (const char* name : {"a", "b"}) Write(dir.path().toStdString() + "/" + name, "");
    Tframefolder frame;
    // CanUpload stands in for asking the main window whether an upload is possible.
    frame.CanUpload = [canUpload] { return canUpload; };
    frame.LinkShell();
    frame.ShowFolder(dir.path().toStdString());
    // mid(0, selected) selects the first zero, one or two of the files.
    frame.JamShellList1()->SetSelectedPaths(QStringList{"a", "b"}.mid(0, selected));
    // Emitting aboutToShow runs the enabling code without opening the menu.
    emit frame.pM3()->aboutToShow();
    QStringList on;
    for (QAction* a : frame.pM3()->actions())
      if (!a->isSeparator() && a->isEnabled()) on << a->objectName();
    QCOMPARE(on.join(' '), enabled);
  }

  // In an empty folder a right click on empty space opens the frame's menu,
  // and "새 폴더" makes the folder and starts renaming it.
  void newFolderFromAnEmptyFolder() {
    // The folder is left empty, so any point in the view is empty space.
    QTemporaryDir dir;
    Tframefolder frame;
    frame.resize(700, 300);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    frame.LinkShell();
    frame.ShowFolder(dir.path().toStdString());
    QAbstractItemView* view = frame.JamShellList1()->CurrentView();
    // The signal is emitted directly at (30, 30), where no item can be, instead of sending a mouse
    // event.
    emit view->customContextMenuRequested(QPoint(30, 30));
    QVERIFY(frame.pM3()->isVisible());
    QVERIFY(Item(frame, "mnushellnewfolder")->isEnabled());
    mirvanel::test::SaveWidgetPicture(&frame, "localframe-menu");
    // The menu is hidden before the item is triggered, so the rename editor is not started under
    // an open pop-up.
    frame.pM3()->hide();
    Item(frame, "mnushellnewfolder")->trigger();
    QVERIFY(QFileInfo(dir.path() + "/새 폴더").isDir());
    // The rename editor is a QLineEdit inside the view; it starts with the new folder's name.
    QLineEdit* editor = view->findChild<QLineEdit*>();
    QVERIFY(editor);
    QCOMPARE(editor->text(), QString("새 폴더"));
    editor->setText("사진");
    QTest::keyClick(editor, Qt::Key_Return);
    // QTRY_VERIFY allows the rename to finish after the Return key has been handled.
    QTRY_VERIFY(QFileInfo(dir.path() + "/사진").isDir());
    QVERIFY(!QFileInfo::exists(dir.path() + "/새 폴더"));
  }

  // Upload hands the selected paths as bytes; delete goes to the trash;
  // refresh shows what changed behind the list's back; properties opens its box.
  void commands() {
    QTemporaryDir dir;
    const std::string base = dir.path().toStdString();
    // "a", "c" and a name whose bytes are not valid UTF-8, each holding one byte.
    for (const char* name : {"a", "b\xE9", "c"}) Write(base + "/" + name, "x");
    Tframefolder frame;
    frame.show();
    std::vector<QByteArray> uploaded;
    // The callback keeps the last list of paths it was given, so "uploaded" stays empty if it is
    // never called.
    frame.UploadLocalSelection = [&](const std::vector<QByteArray>& paths) { uploaded = paths; };
    frame.CanUpload = [] { return true; };
    frame.LinkShell();
    frame.ShowFolder(base);
    TJamShellList* list = frame.JamShellList1();

    Item(frame, "mnu_upload")->trigger();
    QVERIFY(uploaded.empty());  // nothing selected
    // Every row except "c" is selected through the view's selection model, as a user would select
    // them.
    for (int r = 0; r < list->RowCount(); ++r)
      if (list->Item(r).caption != "c")
        list->CurrentView()->selectionModel()->select(list->Model()->index(r, 0),
                                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    Item(frame, "mnu_upload")->trigger();
    // The paths come back as full byte paths, in list order, with the odd byte unchanged.
    QCOMPARE(uploaded, (std::vector<QByteArray>{QByteArray::fromStdString(base + "/a"),
                                                QByteArray::fromStdString(base + "/b\xE9")}));

    Item(frame, "N7")->trigger();
    // Both entries are gone from the folder, and the list shows one row without a refresh.
    QVERIFY(!Exists(base + "/a") && !Exists(base + "/b\xE9"));
    QCOMPARE(list->RowCount(), 1);

    // The file is made behind the list's back; only the refresh (N4) brings it into the list.
    Write(base + "/later", "");
    Item(frame, "N4")->trigger();
    QVERIFY(list->RowOf("later") >= 0);

    list->SetSelectedPaths({"c"});
    Item(frame, "N12")->trigger();
    // The properties box is found as a child of the frame and is closed again once its title and
    // text are checked.
    QMessageBox* box = frame.findChild<QMessageBox*>();
    QVERIFY(box);
    QCOMPARE(box->windowTitle(), QString("속성"));
    QVERIFY(box->text().contains("이름: c"));
    box->close();
  }

  // Only stored files dragged from the main window's file list are taken.
  void dragAcceptance_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("stored files from the list") << kStoredFilesMime << "files" << true;
    QTest::newRow("from inside the list") << kStoredFilesMime << "viewport" << true;
    QTest::newRow("from another widget") << kStoredFilesMime << "other" << false;
    QTest::newRow("from another program") << kStoredFilesMime << "none" << false;
    QTest::newRow("local files") << "text/uri-list" << "files" << false;
  }
  void dragAcceptance() {
    QFETCH(QString, format);
    QFETCH(QString, source);
    QFETCH(bool, accepted);
    QWidget files, other;
    // The viewport is a child of "files", like the list view inside the main window's file list.
    auto* viewport = new QWidget(&files);
    Tframefolder frame;
    // StoredFiles is the widget that stands for the main window's file list.
    frame.StoredFiles = &files;
    QMimeData data;
    // The payload does not matter here; only the format and the drag's source decide.
    data.setData(format, "0");
    // A null source stands for a drag from another program, since Qt gives no source widget then.
    QObject* from = source == "files" ? static_cast<QObject*>(&files)
                    : source == "viewport" ? viewport
                    : source == "other"    ? &other
                                           : nullptr;
    QCOMPARE(frame.AcceptsDrag(&data, from), accepted);
  }

  // Which folder a drop downloads into, after the question.
  void drops_data() {
    QTest::addColumn<QString>("where");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("folder");  // empty: no question, no download
    QTest::newRow("list: on a file item") << "list:file.txt" << true << "$";
    QTest::newRow("list: on a folder item") << "list:sub" << true << "$/sub";
    QTest::newRow("list: on empty space") << "list:" << true << "$";
    QTest::newRow("list: answered no") << "list:file.txt" << false << "";
    // The file is removed after the list has shown it, so the drop lands on a row whose file is
    // gone.
    QTest::newRow("list: item gone meanwhile") << "list:gone" << true << "";
    // The desktop root and the Computer node have no folder path, so no question is asked.
    QTest::newRow("tree: desktop root") << "tree:root" << true << "";
    QTest::newRow("tree: computer, no path") << "tree:computer" << true << "";
    QTest::newRow("tree: a folder") << "tree:$" << true << "$";
  }
  void drops() {
    QFETCH(QString, where);
    QFETCH(bool, answer);
    QFETCH(QString, folder);
    QTemporaryDir dir;
    const QString base = dir.path();
    Write((base + "/file.txt").toStdString(), "x");
    Write((base + "/gone").toStdString(), "x");
    QVERIFY(QDir(base).mkdir("sub"));
    Tframefolder frame;
    frame.resize(800, 400);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    std::vector<QByteArray> downloads;
    // Each download request records the target folder bytes it was given.
    frame.DownloadToFolder = [&](const QByteArray& f) { downloads.push_back(f); };
    frame.LinkShell();
    frame.ShowFolder(base.toStdString());
    TJamShellList* list = frame.JamShellList1();
    TJamShellTree* tree = frame.JamShellTree1();
    // "gone" is removed only after ShowFolder, so its row still exists when the drop happens.
    std::remove((base + "/gone").toStdString().c_str());
    answer_ = answer;

    const QString target = where.section(':', 1);
    if (where.startsWith("list:")) {
      // An empty target means a point 10 pixels in from the list's bottom-right corner, which is
      // checked to hit no item.
      QPoint at = target.isEmpty() ? QPoint(list->width() - 10, list->height() - 10) : RowPoint(list, list->RowOf(target));
      if (target.isEmpty()) QCOMPARE(list->GetItemAt(at), -1);
      frame.JamShellList1DragDrop(at);
    } else {
      QTreeWidgetItem* node = target == "root" ? tree->topLevelItem(0) : nullptr;
      // The Computer node is the child of the top node whose id says so.
      if (target == "computer")
        for (int i = 0; i < tree->topLevelItem(0)->childCount(); ++i)
          if (static_cast<TJamShellTreeItem*>(tree->topLevelItem(0)->child(i))->id.isComputer())
            node = tree->topLevelItem(0)->child(i);
      if (target == "$") node = tree->NodeOfPath(base.toStdString());
      QVERIFY(node);
      // The node is scrolled into view so that its visual rectangle holds a real point to drop on.
      tree->scrollToItem(node);
      frame.JamShellTree1DragDrop(tree->visualItemRect(node).center());
    }
    // A question is expected when a download is expected, and also when the row answers no,
    // because the question is asked before the answer stops the download.
    const bool asked = !folder.isEmpty() || !answer;
    // Because the question comes only after the drop returns, rows without one wait 50 ms so that
    // a late question would still be counted.
    QTest::qWait(asked ? 0 : 50);  // the question comes once the drop has returned
    QTRY_COMPARE(boxes_.size(), asked ? 1u : 0u);
    if (asked) {
      // A "no" row asks about the folder of the file item, which here is base itself.
      const QString shown = folder.isEmpty() ? base : QString(folder).replace("$", base);
      QCOMPARE(boxes_[0].kind, MessageBoxes::Kind::Question);
      QCOMPARE(boxes_[0].text, shown + "\n폴더에 다운로드 하시겠습니까?");
    }
    if (folder.isEmpty()) QVERIFY(downloads.empty());
    else QCOMPARE(downloads, std::vector<QByteArray>{Expand(folder, base)});
  }

  // The path box follows the list's folder, whoever changed it.
  void pathBoxFollowsTheFolder() {
    QTemporaryDir dir;
    const QString base = dir.path();
    QVERIFY(QDir(base).mkpath("sub/deeper"));
    Tframefolder frame;
    frame.show();
    frame.LinkShell();
    frame.ShowFolder(base.toStdString());
    QCOMPARE(frame.folderbox()->currentText(), base + "/");
    TJamShellTree* tree = frame.JamShellTree1();
    QTreeWidgetItem* baseNode = tree->NodeOfPath(base.toStdString());
    QVERIFY(baseNode);
    // ShowFolder also selects the matching node in the tree.
    QCOMPARE(tree->currentItem(), baseNode);
    baseNode->setExpanded(true);
    tree->setCurrentItem(tree->NodeOfPath((base + "/sub").toStdString()));
    // The tree's selection reaches the list and the box through the event loop, hence QTRY.
    QTRY_COMPARE(frame.folderbox()->currentText(), base + "/sub/");
    QCOMPARE(frame.JamShellList1()->Path(), base + "/sub/");
    frame.JamShellList1()->SetSelectedPaths({"deeper"});
    // The default command on a selected folder opens it, which changes the list's folder as well.
    QVERIFY(frame.JamShellList1()->InvokeCommand("default"));
    QCOMPARE(frame.folderbox()->currentText(), base + "/sub/deeper/");
    QVERIFY(frame.History().isEmpty());  // only "이동" adds to the history
  }

  // --- In the main window ---

  // "내컴퓨터 탐색 폴더 보기" shows the frame on the last folder and asks
  // whether to show it at every start.
  void shownByItsCommand_data() {
    QTest::addColumn<bool>("answer");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
  }
  void shownByItsCommand() {
    QFETCH(bool, answer);
    QTemporaryDir dir;
    // The last folder is saved to the config file before the window is built, so the window starts
    // from it.
    TSimpleConfig::Instance().c_lastshellfolder.set(dir.path().toStdString());
    SaveConfig();
    Tfrmmain window(nullptr, std::make_unique<mirvanel::test::FakeTrayBackend>());
    window.resize(1000, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // c_shellvisible is false after init, so no frame exists until the command runs.
    QVERIFY(!window.FolderFrame());
    answer_ = answer;
    QAction* n27 = window.Command("N27");
    QVERIFY(n27->isEnabled());
    n27->trigger();
    Tframefolder* frame = window.FolderFrame();
    QVERIFY(frame);
    QVERIFY(frame->isVisible());
    // The only box is the start question; its answer is stored in c_shellvisible.
    QCOMPARE(boxes_.size(), 1u);
    QCOMPARE(boxes_[0].text, QString("프로그램 시작시 자동으로 탐색폴더를 여시겠습니까?"));
    QCOMPARE(bool(TSimpleConfig::Instance().c_shellvisible), answer);
    QCOMPARE(frame->JamShellList1()->PathBytes(), dir.path().toStdString());
    QCOMPARE(frame->JamShellTree1()->SelectedFolder(), dir.path());
    // 150 is the c_shellheight set in init.
    QCOMPARE(frame->height(), 150);
    // Once the frame is shown, the command is disabled, and triggering it again asks nothing.
    QVERIFY(!n27->isEnabled());
    n27->trigger();
    QCOMPARE(boxes_.size(), 1u);
    mirvanel::test::SaveWidgetPicture(&window, "localframe-mainwindow");
    window.CloseWithoutQuestions();
  }

  // Shown at start when so set, on the stored folder; at close the sizes,
  // the folder and the history are stored.
  void shownAtStartAndStoredAtClose() {
    QTemporaryDir dir;
    const QString base = dir.path();
    QVERIFY(QDir(base).mkdir("next"));
    TSimpleConfig& s = TSimpleConfig::Instance();
    s.c_shellvisible = true;
    s.c_shellheight = 220;
    s.c_shellwidth = 180;
    s.c_lastshellfolder.set(base.toStdString());
    SaveConfig();
    // The history file is written before the window is built, so the frame starts with "/earlier".
    Write(HistoryFile(), "/earlier\n");
    int height = 0, width = 0;
    {
      Tfrmmain window(nullptr, std::make_unique<mirvanel::test::FakeTrayBackend>());
      window.resize(1000, 700);
      window.show();
      QVERIFY(QTest::qWaitForWindowExposed(&window));
      Tframefolder* frame = window.FolderFrame();
      QVERIFY(frame);
      QTRY_COMPARE(frame->JamShellList1()->PathBytes(), base.toStdString());
      QCOMPARE(frame->height(), 220);
      QCOMPARE(frame->JamShellTree1()->width(), 180);
      // The frame takes only drags from the main window's own file list, its child named "files".
      QCOMPARE(frame->StoredFiles.data(), window.findChild<QWidget*>("files"));
      frame->folderbox()->setEditText(base + "/next");
      frame->TBItem2Click();
      // The real sizes are read back, because the layout may give sizes other than 220 and 180.
      height = frame->height();
      width = frame->JamShellTree1()->width();
      window.CloseWithoutQuestions();
    }
    QCOMPARE(int(s.c_shellheight), height);
    QCOMPARE(int(s.c_shellwidth), width);
    QCOMPARE(s.c_lastshellfolder.get(), (base + "/next").toStdString());
    // The path gone to by "이동" comes first, before the earlier entry.
    QCOMPARE(Read(HistoryFile()), (base + "/next").toStdString() + "\n/earlier\n");
    QVERIFY(boxes_.empty());
  }

  // A stored folder that has gone since leaves the frame on the Computer
  // folder, without an error at every start.
  void goneFolderAtStart() {
    TSimpleConfig& s = TSimpleConfig::Instance();
    s.c_shellvisible = true;
    s.c_lastshellfolder.set("/no/such/folder");
    SaveConfig();
    Tfrmmain window(nullptr, std::make_unique<mirvanel::test::FakeTrayBackend>());
    window.show();
    Tframefolder* frame = window.FolderFrame();
    QVERIFY(frame);
    // The Computer listing holds "/" as a row, while the list's path stays empty.
    QTRY_VERIFY(frame->JamShellList1()->RowOf("/") >= 0);
    QCOMPARE(frame->JamShellList1()->Path(), QString());
    QVERIFY(boxes_.empty());
    window.CloseWithoutQuestions();
  }

  // The main road through the real window and the in-process test blog: a
  // local file goes up from the pane's menu, then comes down again by a drop
  // on a file of another folder, into that folder, byte for byte.
  void uploadThenDropDownloads() {
    testblog::TestBlog blog;
    // The blog gets one category, which the upload goes into.
    blog.WithState([](testblog::BlogState& s) { s.AddCategory("문서"); });
    QVERIFY(blog.Start());
    QTemporaryDir dir;
    const QString up = dir.path() + "/up", down = dir.path() + "/down";
    QVERIFY(QDir().mkpath(up) && QDir().mkpath(down));
    QByteArray content(300000, '\0');
    // Every byte comes from its index, so the byte-for-byte comparison after the download checks
    // every position.
    for (int i = 0; i < content.size(); ++i) content[i] = static_cast<char>((unsigned(i) * 7919u) >> 3);
    Write((up + "/보고서.bin").toStdString(), content.toStdString());
    Write((down + "/marker.txt").toStdString(), "x");
    TSimpleConfig::Instance().c_lastshellfolder.set(up.toStdString());
    SaveConfig();

    Tfrmmain window(nullptr, std::make_unique<mirvanel::test::FakeTrayBackend>());
    window.resize(1000, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(mirvanel::test::LogIn(window, blog));
    // The start steps show the stored folder in a frame that exists by then.
    QTRY_VERIFY(!window.findChild<QTimer*>("loadtimer")->isActive());
    window.FolderTree()->setCurrentItem(mirvanel::test::Node(window, "문서"));
    // The start question is answered no, then answer_ goes back to true, so the later download
    // question is answered yes.
    answer_ = false;  // not at every start
    window.Command("N27")->trigger();
    answer_ = true;
    Tframefolder* frame = window.FolderFrame();
    QVERIFY(frame);
    TJamShellList* list = frame->JamShellList1();
    QCOMPARE(list->Path(), up + "/");

    list->SetSelectedPaths({"보고서.bin"});
    emit frame->pM3()->aboutToShow();
    QVERIFY(Item(*frame, "mnu_upload")->isEnabled());
    Item(*frame, "mnu_upload")->trigger();
    // The upload goes through the test blog, so the file list may take up to 20 seconds to show
    // the file.
    QTRY_COMPARE_WITH_TIMEOUT(window.FileCount(), 1, 20000);
    QCOMPARE(QString::fromStdString(window.RowAt(0)->file.filename), QString("보고서.bin"));

    // What the file list drags is what the pane takes.
    window.SelectRow(0);
    // The mime data comes from the real file model, so the acceptance check uses exactly what the
    // file list drags; unique_ptr frees it.
    std::unique_ptr<QMimeData> data(window.FileModel()->mimeData({window.FileModel()->index(0, 0)}));
    QVERIFY(frame->AcceptsDrag(data.get(), window.FileList()->ReportView()));
    frame->folderbox()->setEditText(down);
    frame->TBItem2Click();
    // Earlier boxes are cleared, so the only one left is the download question.
    boxes_.clear();
    // A drop on a file row downloads into the folder the list shows, here "down".
    frame->JamShellList1DragDrop(RowPoint(list, list->RowOf("marker.txt")));
    QTRY_COMPARE(boxes_.size(), 1u);
    QCOMPARE(boxes_[0].text, down + "\n폴더에 다운로드 하시겠습니까?");
    auto* transfers = window.findChild<Tframetrans*>("frametrans");
    QVERIFY(transfers);
    // The download is done when no download is running and the file exists in "down".
    QTRY_VERIFY_WITH_TIMEOUT(transfers->CountRunning("download") == 0 && QFileInfo::exists(down + "/보고서.bin"), 20000);
    QCOMPARE(QByteArray::fromStdString(Read((down + "/보고서.bin").toStdString())), content);
    QTRY_VERIFY(list->RowOf("보고서.bin") >= 0);  // the pane shows what came down
    mirvanel::test::SaveWidgetPicture(&window, "localframe-downloaded");
    window.CloseWithoutQuestions();
  }

private:
  // Writes the config with an empty window state to the default file, so a window built afterwards
  // reads these values.
  static void SaveConfig() {
    QDir().mkpath(QString::fromStdString(ConfigFolder()));
    QVERIFY(TSimpleConfig::Instance().Save(TSimpleConfig::DefaultFileName(), TSimpleConfig::WindowState{}));
  }

  // Lives as long as the test object, so the scratch home stays in place for the whole run.
  QTemporaryDir home_;
  // Every message box the responder saw, in order.
  std::vector<Box> boxes_;
  // What the responder returns for the next message box; init sets it back to true.
  bool answer_ = true;
};

QTEST_MAIN(LocalFrameTest)
#include "LocalFrameTest.moc"
