/*
 * Exercises TJamShellChangeNotifier through a Watch, which stores every OnChange call it receives
 * in a list that the tests then inspect. Changes come from two places. Real file operations in a
 * temporary Folder check how kernel changes map to event kinds and paths. ShellChange records
 * injected into the global ChangeHub under made-up paths check event filtering, the handling of
 * identical reports, the dropping of reports meant for an earlier folder, and deleting a notifier
 * while a report is still held. The last test checks that a TJamShellList schedules a refresh
 * after a burst of new files and ends up showing all of them.
 */
#include <QtTest>

#include <cstdio>

#include "ShellTestHelpers.h"
#include "platform/shell/ChangeHub.h"
#include "shellbrowser/TJamShellChangeNotifier.h"
#include "shellbrowser/TJamShellList.h"

using namespace mirvanel;
using namespace shelltest;
using E = TNotificationEvent;

namespace {

// One recorded callback; equality compares the event and both paths, so has() matches only an
// exact expected report.
struct Seen {
  E event;
  QString path1, path2;
  bool operator==(const Seen& o) const { return event == o.event && path1 == o.path1 && path2 == o.path2; }
};

struct Watch {
  TJamShellChangeNotifier notifier;
  QList<Seen> seen;
  explicit Watch(const std::string& folder) {
    // OnChange is set before SetDirectoryPath, so a report that arrives as soon as watching starts
    // is still captured; the lambda captures this, so reports land in this object's list.
    notifier.OnChange = [this](TJamShellChangeNotifier*, E e, const QString& a, const QString& b) {
      seen.append({e, a, b});
    };
    notifier.SetDirectoryPath(folder);
  }
  bool has(const Seen& s) const { return seen.contains(s); }
};

}  // namespace

class ShellNotifierTest : public QObject {
  Q_OBJECT
private slots:
  // Each step waits up to 5 s for its own report, and has() searches the whole history, so extra
  // reports beside the expected one do not fail the test.
  void kernelChangesMapped() {
    Folder f;
    Watch w(f.path());
    const QString d = f.qpath();
    Write(f.file("a"), "");
    QTRY_VERIFY_WITH_TIMEOUT(w.has({E::neFileCreate, d + "/a", ""}), 5000);
    MakeDir(f.file("sub"));
    QTRY_VERIFY_WITH_TIMEOUT(w.has({E::neFolderCreate, d + "/sub", ""}), 5000);
    // A rename must come through as one rename event that carries both the old and the new path.
    QVERIFY(std::rename(f.file("a").c_str(), f.file("b").c_str()) == 0);
    QTRY_VERIFY_WITH_TIMEOUT(w.has({E::neFileRename, d + "/a", d + "/b"}), 5000);
    QVERIFY(std::rename(f.file("sub").c_str(), f.file("sub2").c_str()) == 0);
    QTRY_VERIFY_WITH_TIMEOUT(w.has({E::neFolderRename, d + "/sub", d + "/sub2"}), 5000);
    Write(f.file("b"), "more");
    QTRY_VERIFY_WITH_TIMEOUT(w.has({E::neFileChange, d + "/b", ""}), 5000);
    QVERIFY(unlink(f.file("b").c_str()) == 0);
    QTRY_VERIFY_WITH_TIMEOUT(w.has({E::neFileDelete, d + "/b", ""}), 5000);
    QVERIFY(rmdir(f.file("sub2").c_str()) == 0);
    QTRY_VERIFY_WITH_TIMEOUT(w.has({E::neFolderDelete, d + "/sub2", ""}), 5000);
  }

  // The filter lets through only file creates, so of the two injected reports only the second may
  // arrive, and the count settles at 1.
  void filteredEventsAreNotReported() {
    Watch w("/virtual/x");
    w.notifier.SetEventFilter(EventBit(E::neFileCreate));
    ChangeHub::global().inject({ShellChangeKind::FileDelete, "/virtual/x/f", ""});
    ChangeHub::global().inject({ShellChangeKind::FileCreate, "/virtual/x/g", ""});
    QTRY_COMPARE_WITH_TIMEOUT(w.seen.size(), 1, 3000);
    QCOMPARE(w.seen[0].event, E::neFileCreate);
  }

  // Three identical reports: the first arrives promptly, nothing more arrives within 300 ms, then
  // exactly one trailing report comes for the other two, and 1.3 s later the count is still 2.
  void secondIdenticalReportTrailsOnce() {
    Watch w("/virtual/dup");
    const ShellChange change{ShellChangeKind::FileChange, "/virtual/dup/f", ""};
    ChangeHub::global().inject(change);
    ChangeHub::global().inject(change);
    ChangeHub::global().inject(change);
    QTRY_COMPARE_WITH_TIMEOUT(w.seen.size(), 1, 3000);
    QTest::qWait(300);
    QCOMPARE(w.seen.size(), 1);  // the rest waits for the window to close
    QTRY_COMPARE_WITH_TIMEOUT(w.seen.size(), 2, 3000);
    QTest::qWait(1300);
    QCOMPARE(w.seen.size(), 2);
  }

  void staleReportsAreDropped() {
    Watch w("/virtual/old");
    ChangeHub::global().inject({ShellChangeKind::FileCreate, "/virtual/old/f", ""});
    // The sleep blocks this thread, so the hub's report is queued but not yet run when the folder
    // changes; processEvents then runs it against the new path, and it must be dropped.
    QThread::msleep(100);  // posted to this thread by now, not yet handled
    w.notifier.SetDirectoryPath("/virtual/new");
    QCoreApplication::processEvents();
    QTest::qWait(50);
    QVERIFY(w.seen.isEmpty());
  }

  // After one delivery, two more identical reports are held for the trailing delivery; the Watch
  // is deleted while they wait, and the test passes if the 1.2 s wait ends without a crash.
  void destroyedWithAReportPending() {
    auto* w = new Watch("/virtual/gone");
    const ShellChange change{ShellChangeKind::FileChange, "/virtual/gone/f", ""};
    ChangeHub::global().inject(change);
    QTRY_COMPARE_WITH_TIMEOUT(w->seen.size(), 1, 3000);
    ChangeHub::global().inject(change);  // held for the trailing delivery
    ChangeHub::global().inject(change);
    QTest::qWait(50);
    delete w;
    QTest::qWait(1200);  // neither the posted call nor the timer touches it
    QVERIFY(true);
  }

  void listSyncsOnceAfterABurst() {
    Folder f;
    TJamShellList list;
    // Clearing soShowErrorMessages keeps error dialogs out of the automated run.
    list.ShowOptions &= ~unsigned(TJamShellShowOption::soShowErrorMessages);
    list.SetPath(f.qpath());
    for (int i = 0; i < 5; ++i) Write(f.file(std::to_string(i) + ".burst"), "");
    // RefreshPending shows that the five writes led to a scheduled refresh; RowCount then shows
    // all five files once that refresh has run.
    QTRY_VERIFY_WITH_TIMEOUT(list.RefreshPending(), 3000);
    QTRY_COMPARE_WITH_TIMEOUT(list.RowCount(), 5, 5000);
  }
};

QTEST_MAIN(ShellNotifierTest)
#include "ShellNotifierTest.moc"
