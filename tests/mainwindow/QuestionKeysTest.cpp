// On a real X server with a window manager, questions answered with the keys
// a user presses (through the X server): Enter on the backup notice keeps the
// notices on and N turns them off, Y on the stored-file delete deletes the
// file on the loopback blog, Y on the close question closes the window. Run
// by x_window_test.sh, which starts the server; elsewhere it is skipped.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <functional>

#include "client/dialogs/Tfrmsync.h"
#include "client/main/Tfrmmain.h"
#include "client/widgets/Tadvlistview2.h"
#include "engine/TSimpleConfig.h"
#include "tests/mainwindow/XUser.h"
#include "tests/support/WidgetArtifacts.h"
#include "tests/support/WindowLogin.h"
#include "tests/support/WindowTestHome.h"
#include "tools/testblog/TestBlog.h"

using mirvanel::TSimpleConfig;
using mirvanel::Tfrmmain;
using mirvanel::testblog::BlogState;
using mirvanel::testblog::TestBlog;

namespace {

using mirvanel::test::x::Press;

// Answers the next question box with keys once the window manager has given
// it the focus (Qt counts a modal box active before that) and the screen
// shows it (the focus may come before the paint), as a user sees it; notes
// its text and keeps the screen's picture for a reader.
struct Answer {
  QString text;
  bool done = false;
  QTimer timer;

  Answer(const char* keys, const QString& picture) {
    QObject::connect(&timer, &QTimer::timeout, [this, keys, picture] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box || !box->isActiveWindow() || mirvanel::test::x::FocusedWindow() != box->winId()) return;
      if (!mirvanel::test::x::PaintedOnScreen(box)) return;
      timer.stop();
      text = box->text();
      mirvanel::test::GrabScreen(box->frameGeometry(), picture);
      done = Press(keys);
    });
    timer.start(50);
  }
};

}  // namespace

class QuestionKeysTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase() {
    if (QGuiApplication::platformName() != "xcb") QSKIP("needs a real X server (x_window_test.sh starts one)");
    mirvanel::test::UseOwnWindowTestHome();
  }

  void answeredWithKeys() {
    TestBlog blog;
    QVERIFY(blog.Start());
    QTemporaryDir files;
    const QString path = files.filePath("지울 파일.bin");
    {
      QFile f(path);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(QByteArray(2000, 'x'));
    }
    TSimpleConfig& settings = TSimpleConfig::Instance();
    settings.c_synctype = 0;  // the blog interface's way, chosen before

    Tfrmmain window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    mirvanel::test::LogInThroughDialog(window, blog.Url("/"));
    QTRY_VERIFY_WITH_TIMEOUT(!window.FolderCallRunning() && window.FolderTree()->topLevelItemCount() > 0, 10000);
    window.FolderTree()->setCurrentItem(window.FolderTree()->topLevelItem(0));
    window.UploadLocalSelection({QFile::encodeName(path)});
    QTRY_COMPARE_WITH_TIMEOUT(window.FileCount(), 1, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == &window, 5000);

    // The backup notice: Enter keeps it on, N turns it off.
    settings.c_backup_alert = true;
    for (const char* key : {"Return", "n"}) {
      Answer answer(key, QString("question-keys-backup-%1").arg(key));
      QVERIFY(RebuildFromTheMenu(window));
      QTRY_VERIFY_WITH_TIMEOUT(answer.done, 10000);
      QVERIFY2(answer.text.endsWith("이 백업저장 확인 메세지를 계속 보시겠습니까?"), qPrintable(answer.text));
      QTRY_VERIFY_WITH_TIMEOUT(!window.SingleJob() && !window.FolderCallRunning(), 20000);
      QCOMPARE(settings.c_backup_alert.load(), qstrcmp(key, "Return") == 0);
    }

    // The stored-file delete: Y, though "아니오" is the default.
    QTRY_COMPARE_WITH_TIMEOUT(window.FileCount(), 1, 10000);
    window.SelectRow(0);
    window.FileList()->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == &window, 5000);
    {
      Answer answer("y", "question-keys-delete");
      QVERIFY(Press("Delete"));
      QTRY_VERIFY_WITH_TIMEOUT(answer.done, 10000);
      QCOMPARE(answer.text, QString("\"지울 파일.bin\" 삭제하시겠습니까?"));
      QTRY_COMPARE_WITH_TIMEOUT(window.FileCount(), 0, 10000);
      QTRY_VERIFY(!window.SingleJob());
      blog.WithState([](BlogState& s) { QVERIFY(s.posts.empty()); });
    }

    // The close question: Y closes.
    settings.c_closeprompt = true;
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == &window, 5000);
    {
      Answer answer("y", "question-keys-close");
      QVERIFY(Press("alt+F4"));
      QTRY_VERIFY_WITH_TIMEOUT(answer.done, 10000);
      QCOMPARE(answer.text, QString("미르바넬(mirvanel) 프로그램을 종료 하시겠습니까?"));
      QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 10000);
    }
    settings.c_closeprompt = false;
  }

private:
  // "프로그램(&P)" opened with Alt+P, Down to "파일목록 가져오기", Enter, and
  // Enter again in the dialog that asks how (it runs inside the menu's key
  // press, so it is answered from the event loop).
  static bool RebuildFromTheMenu(Tfrmmain& window) {
    QMenu* menu = window.menuBar()->actions().value(0) ? window.menuBar()->actions()[0]->menu() : nullptr;
    QAction* rebuild = window.Command("TBItem4");
    if (!menu || !rebuild || !rebuild->isEnabled() || !Press("alt+p")) return false;
    if (!QTest::qWaitFor([&] { return menu->isVisible(); })) return false;
    for (int i = 0; i < menu->actions().size() && menu->activeAction() != rebuild; ++i) {
      QAction* before = menu->activeAction();
      if (!Press("Down") || !QTest::qWaitFor([&] { return menu->activeAction() != before; })) return false;
    }
    if (menu->activeAction() != rebuild) return false;
    auto* howAsked = new QTimer(&window);
    QObject::connect(howAsked, &QTimer::timeout, howAsked, [howAsked] {
      auto* sync = qobject_cast<mirvanel::Tfrmsync*>(QApplication::activeModalWidget());
      if (!sync || !sync->isActiveWindow()) return;
      howAsked->stop();
      howAsked->deleteLater();
      Press("Return");
    });
    howAsked->start(50);
    return Press("Return");
  }
};

QTEST_MAIN(QuestionKeysTest)
#include "QuestionKeysTest.moc"
