/*
 * Qt test of TShellBrowser, which walks one folder at a time. SetFolder picks the folder, Next
 * steps through its entries, and ObjectName or ObjectSegment gives the current one. InvokeCommand
 * runs verbs such as open, delete and undelete on the current entry. The setters throw
 * EShellBrowserError on failure; with ShowErrorMessages off, Rename and InvokeCommand leave their
 * failure in LastError. Each _data slot adds rows that the slot of the same name reads with
 * QFETCH, and TPidlHistory's back and forward list is tested on its own.
 */
#include <QtTest>

#include <set>

#include "ShellTestHelpers.h"
#include "shellbrowser/TPidlHistory.h"
#include "shellbrowser/TShellBrowser.h"
#include "tests/support/FakeXdgOpen.h"

using namespace mirvanel;
using namespace shelltest;
using O = TJamShellShowOption;

class ShellBrowserTest : public QObject {
  Q_OBJECT
private slots:
  // The mask must match the whole name, ignoring case, including for a name with Korean letters. *
  // matches any run of characters, including none, and ? matches exactly one. The backtracking row
  // needs a failed * to be retried further along.
  void masks_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<bool>("matches");
    QTest::newRow("star suffix") << "notes.txt" << "*.txt" << true;
    QTest::newRow("case-insensitive") << "NOTES.TXT" << "*.txt" << true;
    QTest::newRow("Korean name") << "메모.TXT" << "*.txt" << true;
    QTest::newRow("suffix must end the name") << "notes.txt.bak" << "*.txt" << false;
    QTest::newRow("question mark is one letter") << "abc" << "a?c" << true;
    QTest::newRow("question mark needs a letter") << "ac" << "a?c" << false;
    QTest::newRow("question mark only one") << "abbc" << "a?c" << false;
    QTest::newRow("star matches nothing") << "ac" << "a*c" << true;
    QTest::newRow("two stars") << "a.b.c" << "*.*" << true;
    QTest::newRow("whole name") << "xabc" << "abc" << false;
    QTest::newRow("backtracking") << "aXbYbZ" << "a*b?" << true;
  }
  void masks() {
    QFETCH(QString, name);
    QFETCH(QString, mask);
    QFETCH(bool, matches);
    QCOMPARE(TShellBrowser::MatchesMask(name, mask), matches);
  }

  // Folders pass without soShowFiles while files need it, and any hidden entry, file or folder,
  // also needs soShowHidden.
  void showOptions_data() {
    QTest::addColumn<unsigned>("options");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<bool>("folder");
    QTest::addColumn<bool>("accepted");
    const unsigned files = unsigned(O::soShowFiles), hidden = unsigned(O::soShowHidden);
    QTest::newRow("file shown with files") << files << false << false << true;
    QTest::newRow("file without files") << 0u << false << false << false;
    QTest::newRow("folder without files") << 0u << false << true << true;
    QTest::newRow("hidden file") << files << true << false << false;
    QTest::newRow("hidden file shown") << (files | hidden) << true << false << true;
    QTest::newRow("hidden folder") << 0u << true << true << false;
    QTest::newRow("hidden folder shown") << hidden << true << true << true;
  }
  void showOptions() {
    QFETCH(unsigned, options);
    QFETCH(bool, hidden);
    QFETCH(bool, folder);
    QFETCH(bool, accepted);
    QCOMPARE(TShellBrowser::ShowOptionsAccept(options, hidden, folder), accepted);
  }

  void filterEnumeratesFoldersAndMatchingFiles() {
    Folder f;
    MakeDir(f.file("sub.bin"));
    for (auto n : {"a.txt", "b.doc", "c.bin", "D.TXT"}) Write(f.file(n), "");
    TShellBrowser b;
    // Masks are separated by semicolons. Folders are listed even when their name matches no mask,
    // as sub.bin shows, and D.TXT matches *.txt regardless of case.
    b.SetFilter("*.txt;*.doc");
    QCOMPARE(b.Filter(), QString("*.txt;*.doc"));
    b.SetFolder(f.qpath());
    std::set<QString> seen;
    while (b.Next()) seen.insert(b.ObjectName());
    QCOMPARE(seen, (std::set<QString>{"sub.bin", "a.txt", "b.doc", "D.TXT"}));
  }

  void history() {
    auto id = [](const char* n) { return ShellId::Home().child(n); };
    TPidlHistory h;
    h.Add(id("A"));
    h.Add(id("B"));
    h.Add(id("C"));
    // Back(2) from C lands on A. The following Add drops B and C, the entries ahead of the
    // position.
    h.Back(2);
    QCOMPARE(*h.Current(), id("A"));
    h.Add(id("D"));
    QCOMPARE(h.Count(), 2);
    QCOMPARE(h.Entry(0), id("A"));
    QCOMPARE(h.Entry(1), id("D"));
    QCOMPARE(h.Position(), 1);
    // Back and Forward stop at the ends instead of going past them.
    h.Back(5);
    QCOMPARE(h.Position(), 0);
    h.Forward(5);
    QCOMPARE(h.Position(), 1);
  }

  void folderReadsBackWithSlashAndEmptyIsComputer() {
    Folder f;
    TShellBrowser b;
    b.SetFolder(f.qpath());
    // Folder reads back with a trailing slash.
    QCOMPARE(b.Folder(), f.qpath() + "/");
    // An empty path selects Computer, whose entries include the root / as a segment.
    b.SetFolder("");
    QCOMPARE(b.Folder(), QString());
    QVERIFY(b.FolderId().isComputer());
    std::set<std::string> kids;
    while (b.Next()) kids.insert(*b.ObjectSegment());
    QVERIFY(kids.count("/"));
    b.SetFolder("/");
    // The root keeps its single slash.
    QCOMPARE(b.Folder(), QString("/"));
  }

  void badPathLeavesFolderUnchanged_data() {
    QTest::addColumn<QString>("suffix");
    QTest::newRow("missing") << "/missing";
    QTest::newRow("a file") << "/file.txt";
    // The ! prefix means the path is used as it stands, not appended to the temporary folder.
    QTest::newRow("relative") << "!relative";
  }
  void badPathLeavesFolderUnchanged() {
    QFETCH(QString, suffix);
    Folder f;
    Write(f.file("file.txt"), "x");
    TShellBrowser b;
    b.SetFolder(f.qpath());
    b.SetObjectName("file.txt");
    const QString bad = suffix.startsWith('!') ? suffix.mid(1) : f.qpath() + suffix;
    try {
      // A path that is missing, names a file, or is relative throws, with the path in the message.
      b.SetFolder(bad);
      QFAIL("no error");
    } catch (const EShellBrowserError& e) {
      QCOMPARE(e.message(), "Cannot Find Folder: " + bad);
    }
    // After the throw, the folder and the selected object are both as before.
    QCOMPARE(b.Folder(), f.qpath() + "/");
    QCOMPARE(b.ObjectName(), QString("file.txt"));
  }

  void objectNamesAreExact() {
    Folder f;
    Write(f.file("a"), "lower");
    Write(f.file("A"), "upper");
    TShellBrowser b;
    b.SetFolder(f.qpath());
    // Names are compared exactly, so a and A select different files.
    b.SetObjectName("A");
    QCOMPARE(*b.ObjectSegment(), std::string("A"));
    b.SetObjectName("a");
    QCOMPARE(*b.ObjectSegment(), std::string("a"));
    try {
      b.SetObjectName("b");
      QFAIL("no error");
    } catch (const EShellBrowserError& e) {
      QCOMPARE(e.message(), "Error! Cannot find Object \"b\" in Folder \"" + f.qpath() + "/\"");
    }
    // A full path moves to its folder; the root of the file system is an object of Computer.
    b.SetObjectName(f.qpath() + "/A");
    QCOMPARE(b.Folder(), f.qpath() + "/");
    b.SetObjectName("/");
    QVERIFY(b.FolderId().isComputer());
    QCOMPARE(b.ObjectName(), QString("/"));
  }

  void renameNeverReplaces() {
    Folder f;
    Write(f.file("one"), "1");
    Write(f.file("two"), "2");
    TShellBrowser b;
    b.ShowErrorMessages = false;
    b.SetFolder(f.qpath());
    b.SetObjectName("one");
    // Renaming onto an existing name fails with an empty result, leaves the original in place and
    // sets LastError.
    QVERIFY(b.Rename("two").isEmpty());
    QVERIFY(!b.LastError().isEmpty());
    QVERIFY(Exists(f.file("one")));
    // A successful rename returns the new name and moves the selection to it.
    QCOMPARE(b.Rename("three"), QString("three"));
    QVERIFY(Exists(f.file("three")));
    QCOMPARE(*b.ObjectSegment(), std::string("three"));
  }

  void nonUtf8NameRenamedAndTrashed() {
    Folder f;
    const std::string odd = "\xB8\xDE\xB8\xF0.txt";  // code page 949 bytes, not UTF-8
    Write(f.file(odd), "old");
    TShellBrowser b;
    b.ShowErrorMessages = false;
    b.SetFolder(f.qpath());
    QVERIFY(b.Next());
    QCOMPARE(*b.ObjectSegment(), odd);
    // DisplayName shows the bytes it cannot decode as U+FFFD, while ObjectSegment keeps the raw
    // bytes that the rename uses.
    QVERIFY(b.DisplayName().contains(QChar(0xFFFD)));
    QCOMPARE(b.Rename("fixed.txt"), QString("fixed.txt"));
    QVERIFY(Exists(f.file("fixed.txt")));

    Write(f.file(odd), "again");
    b.SetObjectSegment(odd);
    // Delete records the removed entry in LastDeleted. Undelete, with no object selected, puts it
    // back.
    QVERIFY(b.InvokeCommand("delete"));
    QVERIFY(!Exists(f.file(odd)));
    QCOMPARE(b.LastDeleted().size(), size_t(1));
    b.SetObjectSegment(std::nullopt);
    QVERIFY(b.InvokeCommand("undelete"));
    QVERIFY(Exists(f.file(odd)));
    unlink(f.file(odd).c_str());  // QTemporaryDir cannot remove a name that is not UTF-8
  }

  // "open" hands the file's own bytes to the desktop's handler and returns at
  // once; only xdg-open's own failure is told, once it has ended.
  void openTellsOnlyTheDesktopsOwnFailure_data() {
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("held");  // a player in the foreground keeps xdg-open until released
    QTest::addColumn<QString>("why");
    QTest::newRow("opened") << 0 << false << "";
    QTest::newRow("no handler") << 3 << false << "이 형식을 여는 프로그램이 없습니다.";
    QTest::newRow("no xdg-open") << test::FakeXdgOpen::kMissing << false << "파일을 여는 프로그램(xdg-open)이 없습니다.";
    // Exit code 4 comes from a run that was held open, and the row expects no error for it.
    QTest::newRow("player ends badly later") << 4 << true << "";
  }
  void openTellsOnlyTheDesktopsOwnFailure() {
    QFETCH(int, exitCode);
    QFETCH(bool, held);
    QFETCH(QString, why);
    Folder f;
    const std::string name = "\xB8\xDE\xB8\xF0.avi";  // code page 949 bytes, not UTF-8
    Write(f.file(name), "");
    test::FakeXdgOpen fake(exitCode, held);
    TShellBrowser b;
    b.ShowErrorMessages = false;
    b.SetFolder(f.qpath());
    b.SetObjectSegment(name);
    // open returns true without waiting for xdg-open; any failure shows up in LastError later.
    QVERIFY(b.InvokeCommand("open"));
    // With xdg-open missing, no process starts, so there is nothing to release or reap.
    if (exitCode != test::FakeXdgOpen::kMissing) {
      QTRY_VERIFY(fake.Started());
      // The fake receives the file's raw bytes as its argument, not a re-encoded name.
      QCOMPARE(fake.Opened(), f.file(name));
      if (held) QVERIFY(fake.Release());
      QTRY_VERIFY(fake.Reaped());
    }
    if (why.isEmpty()) {
      QVERIFY(b.LastError().isEmpty());
    } else {
      // QTRY_VERIFY polls, since the error is set only after xdg-open has ended.
      QTRY_VERIFY(!b.LastError().isEmpty());
      QVERIFY(b.LastError().startsWith("열 수 없습니다:\n"));
      QVERIFY2(b.LastError().endsWith(": " + why), qPrintable(b.LastError()));
    }
    unlink(f.file(name).c_str());
  }

  void deleteOnMissingObjectDoesNothing() {
    Folder f;
    Write(f.file("x"), "");
    TShellBrowser b;
    b.ShowErrorMessages = false;
    b.SetFolder(f.qpath());
    b.SetObjectName("x");
    unlink(f.file("x").c_str());
    // The selected object was removed, so delete fails. An unknown verb fails too.
    QVERIFY(!b.InvokeCommand("DELETE"));
    QVERIFY(!b.InvokeCommand("anything"));
  }

  void contextMenuSelectCanVeto() {
    Folder f;
    Write(f.file("x"), "");
    TShellBrowser b;
    b.SetFolder(f.qpath());
    b.SetObjectName("x");
    QString asked;
    // The handler receives the verb, and clearing execute stops the command: InvokeCommand returns
    // false and the file stays.
    b.OnContextMenuSelect = [&](const QString& verb, bool& execute) {
      asked = verb;
      execute = false;
    };
    QVERIFY(!b.InvokeCommand("delete"));
    QCOMPARE(asked, QString("delete"));
    QVERIFY(Exists(f.file("x")));
  }
};

// QTEST_MAIN supplies main and runs every private slot. The moc include provides the meta-object
// code for the Q_OBJECT class defined in this file.
QTEST_MAIN(ShellBrowserTest)
#include "ShellBrowserTest.moc"
