// On a real X server with a window manager, keys pressed as a user presses
// them (through the X server) around a job against the loopback blog: a
// stored file deleted with Del and "예", or downloaded over a file of its
// name. A job that ends while the user works in the window leaves the keys in
// its file list (Ctrl+F opens the search box); one that ends, or asks, while
// the user works in another program leaves that program the keys and the top
// of the screen. Run by x_window_test.sh, which starts the server; elsewhere
// it is skipped.
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QMessageBox>
#include <QPixmap>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include "client/dialogs/Tfrmexist.h"
#include "client/dialogs/Tfrmtrans.h"
#include "client/main/Tfrmmain.h"
#include "client/transfer/Tframetrans.h"
#include "client/widgets/Tadvlistview2.h"
#include "engine/TSimpleConfig.h"
#include "tests/mainwindow/FocusEventsSeen.h"
#include "tests/mainwindow/UserSteps.h"
#include "tests/mainwindow/XUser.h"
#include "tests/support/EventCounter.h"
#include "tests/support/WidgetArtifacts.h"
#include "tests/support/WindowLogin.h"
#include "tests/support/WindowTestHome.h"
#include "tools/testblog/TestBlog.h"

using mirvanel::Tfrmmain;
using mirvanel::Tfrmtrans;
using mirvanel::test::UserSteps;
using mirvanel::testblog::TestBlog;
namespace x = mirvanel::test::x;

namespace {

const QRgb kHolderColour = qRgb(255, 0, 255);

x::FocusEventsSeen* focusSeen = nullptr;

// The window manager has given w the keys and the program has taken note:
// the server sends keys to it, and the program has handled that focus event.
bool HoldsTheKeys(const QWidget* w) {
  return w && w->isVisible() && focusSeen->Holds(w) && QGuiApplication::focusWindow() == w->windowHandle() &&
         x::FocusedWindow() == w->winId();
}

// Logs in through the login dialog, filled in once it holds the keys: taken
// away before the window manager has placed it, a dialog leaves the
// program's focus behind.
void LogIn(Tfrmmain& window, const std::string& apiUrl) {
  mirvanel::test::LogInThroughDialog(window, apiUrl, "user", "password", HoldsTheKeys);
}

// The window logged in to the blog, one stored file in its list, selected,
// the window holding the keys.
void ShowOneStoredFile(Tfrmmain& window, TestBlog& blog, const QTemporaryDir& files) {
  const QString path = files.filePath("지울 파일.bin");
  {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(2000, 'x'));
  }
  window.show();
  QVERIFY2(QTest::qWaitForWindowActive(&window), qPrintable(x::State()));
  LogIn(window, blog.Url("/"));
  QTRY_VERIFY_WITH_TIMEOUT(!window.FolderCallRunning() && window.FolderTree()->topLevelItemCount() > 0, 10000);
  window.FolderTree()->setCurrentItem(window.FolderTree()->topLevelItem(0));
  window.UploadLocalSelection({QFile::encodeName(path)});
  QTRY_COMPARE_WITH_TIMEOUT(window.FileCount(), 1, 20000);
  window.SelectRow(0);
  window.FileList()->CurrentView()->setFocus();
  QTRY_VERIFY2_WITH_TIMEOUT(HoldsTheKeys(&window), qPrintable(x::State()), 5000);
}

Tfrmtrans* Progress(const Tfrmmain& window) { return window.findChild<Tfrmtrans*>(); }

// The delete question, once the window manager has given it the keys.
bool QuestionShown() { return HoldsTheKeys(qobject_cast<QMessageBox*>(QApplication::activeModalWidget())); }
void AnswerYes() { x::Press("y"); }

// The job over, its dialog gone, and the keys in the window's file list as
// both the X server and the program see it.
bool ListHoldsTheKeys(const Tfrmmain& window) {
  if (window.SingleJob() || Progress(window)->isVisible() || !HoldsTheKeys(&window)) return false;
  return QApplication::focusWidget() == window.FileList()->CurrentView();
}

// Runs f as the watched widget is shown, before the window manager answers.
class OnShow : public QObject {
public:
  OnShow(QWidget* watched, std::function<bool()> f) : f_(std::move(f)) { watched->installEventFilter(this); }

protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Show) f_();
    return false;
  }

private:
  std::function<bool()> f_;
};

bool SearchBoxShown() {
  QWidget* modal = QApplication::activeModalWidget();
  return modal && !qobject_cast<QMessageBox*>(modal) && modal->windowTitle() == QStringLiteral("검색어");
}

// The last steps of every road: the next key reaches the list's window.
void CtrlFOpensTheSearchBox(UserSteps& steps, const Tfrmmain& window) {
  steps.Then("the list holds the keys", [&window] { return ListHoldsTheKeys(window); }, [] { x::Press("ctrl+f"); })
      .Then("the search box", SearchBoxShown, [] { QApplication::activeModalWidget()->close(); });
}

// Runs the steps from the first key (or command) on.
void RunSteps(UserSteps& steps, TestBlog& blog, const std::function<void()>& start) {
  steps.Describe([] {
    QWidget* active = QApplication::activeWindow();
    return x::State() + QStringLiteral(", active here: %1").arg(active ? active->objectName() : QStringLiteral("none"));
  });
  steps.IfFailed([&blog] {
    blog.ReleaseHold();
    if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
  });
  steps.Start();
  start();
  // The steps fail the test themselves when one waits in vain.
  QTRY_VERIFY_WITH_TIMEOUT(steps.Done() || QTest::currentTestFailed(), 60000);
}

// Another program on the same server, its window over the file list, so
// that the window raised over it would show on the screen.
struct OtherProgram {
  ~OtherProgram() {
    process.kill();
    process.waitForFinished();
  }
  QProcess process;
  QString said;  // what it printed: its window, then its field's text
  WId window = 0;
};

void StartOtherProgram(OtherProgram& other, const Tfrmmain& over) {
  QObject::connect(&other.process, &QProcess::readyReadStandardOutput, &other.process,
                   [&other] { other.said += QString::fromUtf8(other.process.readAllStandardOutput()); });
  other.process.start(QStringLiteral(MIRVANEL_FOCUS_HOLDER));
  QTRY_VERIFY_WITH_TIMEOUT(other.said.contains('\n'), 10000);
  other.window = other.said.section('\n', 0, 0).section(' ', 1).toULongLong();
  QVERIFY(other.window != 0);
  const QPoint at = over.FileList()->mapToGlobal(QPoint(20, 20));
  // Managed by the window manager (it shows the title), then placed and
  // given the keys, its own showing all done.
  QTRY_COMPARE_WITH_TIMEOUT(x::ShownTitle(other.window), QStringLiteral("focus holder"), 10000);
  QVERIFY(QProcess::execute("xdotool", {"windowmove", "--sync", QString::number(other.window), QString::number(at.x()),
                                        QString::number(at.y())}) == 0);
  QVERIFY(x::Activate(other.window));
}

// The screen where the other program's window stands: the share of pixels in
// that window's colour.
double OtherProgramShown(const OtherProgram& other, const QString& pictureName) {
  const QString geometry = x::Output("xdotool", {"getwindowgeometry", "--shell", QString::number(other.window)});
  QMap<QString, int> g;
  for (const QString& line : geometry.split('\n')) g[line.section('=', 0, 0)] = line.section('=', 1).toInt();
  const QImage screen = mirvanel::test::GrabScreen({}, pictureName);
  // Its middle, well clear of the edit field and the frame.
  const QRect area =
      QRect(g["X"] + g["WIDTH"] / 4, g["Y"] + g["HEIGHT"] / 3, g["WIDTH"] / 2, g["HEIGHT"] / 3) & screen.rect();
  if (area.isEmpty()) return 0;
  int same = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) same += screen.pixel(x, y) == kHolderColour;
  return double(same) / (area.width() * area.height());
}

// A step in two: once until() holds, the window manager first handles all
// the program has asked of it by then (a title change sent after those
// requests comes back as the title it shows), then act() runs.
void ThenOnceTheWindowManagerCaughtUp(UserSteps& steps, Tfrmmain& window, const QString& name,
                                      std::function<bool()> until, std::function<void()> act) {
  static int count = 0;
  const QString marker = QStringLiteral("caught-up-%1-%2").arg(QCoreApplication::applicationPid()).arg(++count);
  steps.Then(name, std::move(until), [&window, marker] { window.setWindowTitle(marker); })
      .Then(name + ", the window manager caught up",
            [&window, marker] { return x::ShownTitle(window.winId()) == marker; }, std::move(act));
}

// Once the program has done what it does at the moment the user is away
// (ready() true): the window manager has handled all the program asked of it
// by then, the other program still holds the keys and the top of the screen,
// and a word typed goes there, none of it to this program.
void KeysStayWithTheOtherProgram(UserSteps& steps, Tfrmmain& window, OtherProgram& other,
                                 mirvanel::test::EventCounter& keys, const QString& name,
                                 std::function<bool()> ready) {
  ThenOnceTheWindowManagerCaughtUp(steps, window, name + ": the program done", std::move(ready), [&other, name] {
    QCOMPARE(x::FocusedWindow(), other.window);
    QCOMPARE(x::Output("xdotool", {"getactivewindow"}).toULongLong(), other.window);
    QVERIFY2(OtherProgramShown(other, name) > 0.95, "the other program's window is covered");
    QVERIFY(x::Type("elsewhere"));
  });
  steps.Then(name + ": the typed word in the other program",
             [&other] { return other.said.contains("text elsewhere\n"); },
             [&keys] {
               QCOMPARE(keys.count, 0);
               QVERIFY(!QGuiApplication::focusWindow());
               QVERIFY(!QApplication::activeWindow());
             });
}

}  // namespace

class KeysAfterJobTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase() {
    if (QGuiApplication::platformName() != "xcb") QSKIP("needs a real X server (x_window_test.sh starts one)");
    focusSeen = new x::FocusEventsSeen;
    mirvanel::test::UseOwnWindowTestHome();
  }

  void keysStayInTheListAfterAJob_data() {
    QTest::addColumn<QString>("road");
    QTest::newRow("a delete over at once") << "quick";
    QTest::newRow("a held delete, let go once its dialog holds the keys") << "held";
    QTest::newRow("a held delete, let go as its dialog shows") << "shown";
    QTest::newRow("a delete that fails: Return on 닫기") << "fails";
  }
  void keysStayInTheListAfterAJob() {
    QFETCH(QString, road);
    TestBlog blog;
    QVERIFY(blog.Start());
    QTemporaryDir files;
    Tfrmmain window;
    ShowOneStoredFile(window, blog, files);
    if (QTest::currentTestFailed()) return;
    Tfrmtrans* progress = Progress(window);

    if (road == "held" || road == "shown") blog.HoldNextAfter(0);
    if (road == "fails") blog.FaultNext(404, "없는 글입니다");
    // Let go the moment the dialog is shown, before the window manager has
    // placed it (or as soon as the delete is held, should it come later).
    bool letGo = false;
    const auto letGoOnceShown = [&] {
      if (road == "shown" && !letGo && progress->isVisible() && blog.HeldNow() == 1) {
        letGo = true;
        blog.ReleaseHold();
      }
      return letGo;
    };
    OnShow atShow(progress, letGoOnceShown);

    UserSteps steps;
    steps.Then("the question box", QuestionShown, AnswerYes);
    if (road == "held")
      steps.Then("the delete held, its dialog holding the keys",
                 [&] { return blog.HeldNow() == 1 && HoldsTheKeys(progress); }, [&] { blog.ReleaseHold(); });
    if (road == "shown") steps.Then("the held delete let go", letGoOnceShown);
    if (road == "fails")
      steps.Then("the error shown, 닫기 with the keys",
                 [&] {
                   return !window.SingleJob() && HoldsTheKeys(progress) && progress->Button1()->hasFocus() &&
                          progress->Button1()->text() == QStringLiteral("닫기");
                 },
                 [] { x::Press("Return"); });
    CtrlFOpensTheSearchBox(steps, window);
    RunSteps(steps, blog, [] { QVERIFY(x::Press("Delete")); });
    QCOMPARE(window.FileCount(), road == "fails" ? 1 : 0);
    window.CloseWithoutQuestions();
  }

  void aJobEndingElsewhereLeavesTheKeysThere_data() {
    QTest::addColumn<bool>("fails");
    QTest::newRow("the job ends well: its dialog goes") << false;
    QTest::newRow("the job fails: its dialog stays") << true;
  }
  void aJobEndingElsewhereLeavesTheKeysThere() {
    QFETCH(bool, fails);
    TestBlog blog;
    QVERIFY(blog.Start());
    QTemporaryDir files;
    Tfrmmain window;
    ShowOneStoredFile(window, blog, files);
    if (QTest::currentTestFailed()) return;
    Tfrmtrans* progress = Progress(window);
    OtherProgram other;
    StartOtherProgram(other, window);
    if (QTest::currentTestFailed()) return;
    // Back to the window, as the user starts the delete there.
    QVERIFY(x::Activate(window.winId()));
    QTRY_VERIFY_WITH_TIMEOUT(HoldsTheKeys(&window), 5000);

    blog.HoldNextAfter(0);
    if (fails) blog.FaultNext(404, "없는 글입니다");
    mirvanel::test::EventCounter keys(qApp, QEvent::KeyPress);
    UserSteps steps;
    steps.Then("the question box", QuestionShown, AnswerYes);
    // The user turns to the other program while the job runs, its dialog
    // shown and all asked for it done.
    ThenOnceTheWindowManagerCaughtUp(
        steps, window, "the delete held, its dialog holding the keys",
        [&] { return blog.HeldNow() == 1 && HoldsTheKeys(progress); },
        [&] { QVERIFY(x::Activate(other.window)); });
    steps.Then("the other program holds the keys, as this program sees it too",
               [&] {
                 return QGuiApplication::applicationState() != Qt::ApplicationActive &&
                        x::FocusedWindow() == other.window;
               },
               [&] {
                 keys.count = 0;
                 blog.ReleaseHold();
               });
    KeysStayWithTheOtherProgram(steps, window, other, keys, QStringLiteral("job-ends-elsewhere-%1").arg(fails), [&] {
      return !window.SingleJob() &&
             (fails ? progress->Button1()->text() == QStringLiteral("닫기") : !progress->isVisible());
    });
    // The user comes back: to the dialog still open, or the window.
    steps.Then("back", [] { return true; },
               [&] { QVERIFY(x::Activate(fails ? progress->winId() : window.winId())); });
    if (fails)
      steps.Then("back in the dialog, 닫기 with the keys",
                 [&] { return HoldsTheKeys(progress) && progress->Button1()->hasFocus(); },
                 [] { x::Press("Return"); });
    CtrlFOpensTheSearchBox(steps, window);
    RunSteps(steps, blog, [] { QVERIFY(x::Press("Delete")); });
    window.CloseWithoutQuestions();
  }

  // A download meets a file of the same name while the user works in another
  // program: the question waits for the user's return and takes no keys.
  void aDownloadsQuestionWaitsForTheUser_data() {
    QTest::addColumn<QString>("then");
    QTest::newRow("the user comes back and skips the file") << "back";
    QTest::newRow("the window is closed meanwhile") << "close";
    QTest::newRow("the session ends meanwhile") << "end";
  }
  void aDownloadsQuestionWaitsForTheUser() {
    QFETCH(QString, then);
    TestBlog blog;
    QVERIFY(blog.Start());
    QTemporaryDir files;
    Tfrmmain window;
    ShowOneStoredFile(window, blog, files);
    if (QTest::currentTestFailed()) return;
    OtherProgram other;
    StartOtherProgram(other, window);
    if (QTest::currentTestFailed()) return;
    QTemporaryDir target;
    {
      QFile there(target.filePath("지울 파일.bin"));
      QVERIFY(there.open(QIODevice::WriteOnly));
      there.write("older");
    }
    auto* transfers = window.findChild<mirvanel::Tframetrans*>();
    QVERIFY(transfers);
    mirvanel::TSimpleConfig::Instance().c_closeprompt = false;  // a close asks nothing

    // The download asks the blog for the file's parts first: held there
    // while the user turns to the other program.
    blog.HoldNextAfter(0);
    window.DownloadToFolder(QFile::encodeName(target.path()));
    QTRY_VERIFY_WITH_TIMEOUT(blog.HeldNow() == 1, 10000);
    QVERIFY(x::Activate(other.window));
    QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::applicationState() != Qt::ApplicationActive, 5000);

    mirvanel::test::EventCounter keys(qApp, QEvent::KeyPress);
    const auto question = [&window] { return window.findChild<mirvanel::Tfrmexist*>(); };
    UserSteps steps;
    KeysStayWithTheOtherProgram(steps, window, other, keys, QStringLiteral("download-question-elsewhere"), [&] {
      // The window marked for the user, as the window manager shows it.
      return x::Output("xprop", {"-id", QString::number(window.winId()), "_NET_WM_STATE"})
          .contains("_NET_WM_STATE_DEMANDS_ATTENTION");
    });
    steps.Then("the question not asked yet", [] { return true; }, [&] {
      QVERIFY(!question());
      if (then == "back")
        QVERIFY(x::Activate(window.winId()));
      else if (then == "close")
        window.close();  // as the window manager's close button does
      else
        window.CloseWithoutQuestions();  // as the termination signal does
    });
    if (then == "back") {
      steps.Then("the question with the keys", [&] { return HoldsTheKeys(question()); },
                 [] { x::Press("Escape"); });  // skip the file
      steps.Then("the download over", [&] { return !question() && transfers->CountRunning("download") == 0; });
    } else {
      // Never while the download waits for its answer: closing joins it.
      steps.Then("the window closed, unasked", [&] { return !window.isVisible() && !question(); });
    }
    RunSteps(steps, blog, [&] { blog.ReleaseHold(); });
    QFile there(target.filePath("지울 파일.bin"));
    QVERIFY(there.open(QIODevice::ReadOnly));
    QCOMPARE(there.readAll(), QByteArray("older"));
    window.CloseWithoutQuestions();
  }
};

QTEST_MAIN(KeysAfterJobTest)
#include "KeysAfterJobTest.moc"
