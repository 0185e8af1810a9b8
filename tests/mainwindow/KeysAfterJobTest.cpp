// On a real X server with a window manager, keys pressed as a user presses
// them (through the X server): a file deleted with Del and "예" against the
// loopback blog, a job that ends within milliseconds; the window must still
// take the next key, Ctrl+F opening the search box. Run by
// x_window_test.sh, which starts the server; elsewhere it is skipped.
#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include "client/main/Tfrmmain.h"
#include "client/widgets/Tadvlistview2.h"
#include "tests/support/WindowLogin.h"
#include "tests/support/WindowTestHome.h"
#include "tools/testblog/TestBlog.h"

using mirvanel::Tfrmmain;
using mirvanel::testblog::BlogState;
using mirvanel::testblog::TestBlog;

namespace {

bool Press(const char* keys) { return QProcess::execute("xdotool", {"key", "--clearmodifiers", keys}) == 0; }

}  // namespace

class KeysAfterJobTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase() {
    if (QGuiApplication::platformName() != "xcb") QSKIP("needs a real X server (x_window_test.sh starts one)");
    mirvanel::test::UseOwnWindowTestHome();
  }

  void deleteThenCtrlF() {
    TestBlog blog;
    QVERIFY(blog.Start());
    QTemporaryDir files;
    const QString path = files.filePath("지울 파일.bin");
    {
      QFile f(path);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(QByteArray(2000, 'x'));
    }

    Tfrmmain window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    mirvanel::test::LogInThroughDialog(window, blog.Url("/"));
    QTRY_VERIFY_WITH_TIMEOUT(!window.FolderCallRunning() && window.FolderTree()->topLevelItemCount() > 0, 10000);
    window.FolderTree()->setCurrentItem(window.FolderTree()->topLevelItem(0));
    window.UploadLocalSelection({QFile::encodeName(path)});
    QTRY_COMPARE_WITH_TIMEOUT(window.FileCount(), 1, 20000);

    window.SelectRow(0);
    window.FileList()->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == &window, 5000);

    // "예" on the question as the user answers it: a click, through X.
    bool answered = false;
    QTimer answer;
    connect(&answer, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      // Once the window manager has given it the focus, as a user sees it.
      if (answered || !box || !box->isActiveWindow()) return;
      answered = true;
      Press("shift+Tab");  // from "아니오", the default, to "예"
      Press("Return");
    });
    answer.start(50);
    QVERIFY(Press("Delete"));
    QTRY_VERIFY_WITH_TIMEOUT(answered, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(window.FileCount(), 0, 10000);
    QTRY_VERIFY(!window.SingleJob());
    answer.stop();
    blog.WithState([](BlogState& s) { QVERIFY(s.posts.empty()); });

    // The next key reaches the window: the search box opens.
    bool searchShown = false;
    QTimer search;
    connect(&search, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (!modal || qobject_cast<QMessageBox*>(modal)) return;
      searchShown = modal->windowTitle() == QStringLiteral("검색어");
      modal->close();
    });
    search.start(50);
    QTest::qWait(300);  // what a user takes between two keys
    QVERIFY(Press("ctrl+f"));
    QTRY_VERIFY_WITH_TIMEOUT(searchShown, 5000);
    search.stop();
    window.CloseWithoutQuestions();
  }
};

QTEST_MAIN(KeysAfterJobTest)
#include "KeysAfterJobTest.moc"
