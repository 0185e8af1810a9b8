// On a real X server with a window manager, keys pressed as a user presses
// them (through the X server) around a job against the loopback blog: a
// stored file deleted with Del and "예". A job that ends while the user works
// in the window leaves the keys in its file list (Ctrl+F opens the search
// box); one that ends while the user works in another program leaves that
// program the keys and the top of the screen. Run by x_window_test.sh, which
// starts the server; elsewhere it is skipped.
#include <QApplication>
#include <QImage>
#include <QMap>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "client/dialogs/Tfrmtrans.h"
#include "client/main/Tfrmmain.h"
#include "client/widgets/Tadvlistview2.h"
#include "tests/mainwindow/XWindowSteps.h"
#include "tests/support/EventCounter.h"
#include "tests/support/WidgetArtifacts.h"
#include "tests/support/WindowTestHome.h"
#include "tools/testblog/TestBlog.h"

using mirvanel::Tfrmmain;
using mirvanel::Tfrmtrans;
using mirvanel::test::UserSteps;
using mirvanel::testblog::TestBlog;
namespace x = mirvanel::test::x;

namespace {

const QRgb kHolderColour = qRgb(255, 0, 255);

using x::HoldsTheKeys;
using x::OtherProgram;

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

// The screen where the other program's window stands: the share of pixels in
// that window's colour.
double OtherProgramShown(const OtherProgram& other, const QString& pictureName) {
  const QMap<QString, int> g = x::Geometry(other.window);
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
    x::FocusSeen() = new x::FocusEventsSeen;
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
    x::ShowOneStoredFile(window, blog, files);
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
    x::RunSteps(steps, [] { QVERIFY(x::Press("Delete")); }, [&blog] { blog.ReleaseHold(); });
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
    x::ShowOneStoredFile(window, blog, files);
    if (QTest::currentTestFailed()) return;
    Tfrmtrans* progress = Progress(window);
    OtherProgram other;
    x::StartOtherProgram(other, window);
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
    x::RunSteps(steps, [] { QVERIFY(x::Press("Delete")); }, [&blog] { blog.ReleaseHold(); });
    window.CloseWithoutQuestions();
  }
};

QTEST_MAIN(KeysAfterJobTest)
#include "KeysAfterJobTest.moc"
