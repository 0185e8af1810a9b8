// What the window tests on a real X server share: the window logged in to the
// loopback blog with one stored file, another program to turn to, and a
// user's road run step by step. For the programs x_window_test.sh runs.
#pragma once

#include <QApplication>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <functional>
#include <string>

#include "client/main/Tfrmmain.h"
#include "client/widgets/Tadvlistview2.h"
#include "tests/mainwindow/FocusEventsSeen.h"
#include "tests/mainwindow/UserSteps.h"
#include "tests/mainwindow/XUser.h"
#include "tests/support/WidgetArtifacts.h"
#include "tests/support/WindowLogin.h"
#include "tools/testblog/TestBlog.h"

namespace mirvanel::test::x {

// Made in the test's initTestCase, once the application is there.
inline FocusEventsSeen*& FocusSeen() {
  static FocusEventsSeen* seen = nullptr;
  return seen;
}

// The window manager has given w the keys and the program has taken note:
// the server sends keys to it, and the program has handled that focus event.
inline bool HoldsTheKeys(const QWidget* w) {
  return w && w->isVisible() && FocusSeen()->Holds(w) && QGuiApplication::focusWindow() == w->windowHandle() &&
         FocusedWindow() == w->winId();
}

// The window logged in to the blog, one stored file ("지울 파일.bin", 2000
// bytes) in its list, selected, the window holding the keys. The login
// dialog is filled in once it holds the keys: taken away before the window
// manager has placed it, a dialog leaves the program's focus behind.
inline void ShowOneStoredFile(Tfrmmain& window, testblog::TestBlog& blog, const QTemporaryDir& files) {
  const QString path = files.filePath("지울 파일.bin");
  {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(2000, 'x'));
  }
  window.show();
  QVERIFY2(QTest::qWaitForWindowActive(&window), qPrintable(State()));
  LogInThroughDialog(window, blog.Url("/"), "user", "password", HoldsTheKeys);
  QTRY_VERIFY_WITH_TIMEOUT(!window.FolderCallRunning() && window.FolderTree()->topLevelItemCount() > 0, 10000);
  window.FolderTree()->setCurrentItem(window.FolderTree()->topLevelItem(0));
  window.UploadLocalSelection({QFile::encodeName(path)});
  QTRY_COMPARE_WITH_TIMEOUT(window.FileCount(), 1, 20000);
  window.SelectRow(0);
  window.FileList()->CurrentView()->setFocus();
  QTRY_VERIFY2_WITH_TIMEOUT(HoldsTheKeys(&window), qPrintable(State()), 5000);
}

// Another program on the same server (MIRVANEL_FOCUS_HOLDER), its window over
// the file list, so that the window raised over it would show on the screen.
struct OtherProgram {
  ~OtherProgram() {
    process.kill();
    process.waitForFinished();
  }
  QProcess process;
  QString said;  // what it printed: its window, then its field's text
  WId window = 0;
};

inline void StartOtherProgram(OtherProgram& other, const Tfrmmain& over) {
  QObject::connect(&other.process, &QProcess::readyReadStandardOutput, &other.process,
                   [&other] { other.said += QString::fromUtf8(other.process.readAllStandardOutput()); });
  other.process.start(QStringLiteral(MIRVANEL_FOCUS_HOLDER));
  QTRY_VERIFY_WITH_TIMEOUT(other.said.contains('\n'), 10000);
  other.window = other.said.section('\n', 0, 0).section(' ', 1).toULongLong();
  QVERIFY(other.window != 0);
  const QPoint at = over.FileList()->mapToGlobal(QPoint(20, 20));
  // Managed by the window manager (it shows the title), then placed and
  // given the keys, its own showing all done.
  QTRY_COMPARE_WITH_TIMEOUT(ShownTitle(other.window), QStringLiteral("focus holder"), 10000);
  QVERIFY(QProcess::execute("xdotool", {"windowmove", "--sync", QString::number(other.window), QString::number(at.x()),
                                        QString::number(at.y())}) == 0);
  QVERIFY(Activate(other.window));
}

// Runs the steps from the first key (or command) on; cleanup() lets the
// program's loops end should a step fail.
inline void RunSteps(UserSteps& steps, const std::function<void()>& start, const std::function<void()>& cleanup) {
  steps.Describe([] {
    QWidget* active = QApplication::activeWindow();
    return State() + QStringLiteral(", active here: %1").arg(active ? active->objectName() : QStringLiteral("none"));
  });
  steps.IfFailed([cleanup] {
    cleanup();
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
  });
  steps.Start();
  start();
  // The steps fail the test themselves when one waits in vain.
  QTRY_VERIFY_WITH_TIMEOUT(steps.Done() || QTest::currentTestFailed(), 60000);
}

}  // namespace mirvanel::test::x
