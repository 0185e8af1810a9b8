// On a real X server with a window manager and a panel's tray (an XEmbed
// tray: the icon is a window of this program), a download meets a file of
// its name while the window sits in the tray or is minimised and the user
// works in another program. The window comes back with the question, the
// tray icon answers throughout, and skipping keeps the file there. Run by
// x_window_test.sh --tray, which starts the server and the tray; elsewhere it
// is skipped.
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QtTest>

#include "client/dialogs/Tfrmexist.h"
#include "client/main/Tfrmmain.h"
#include "client/transfer/Tframetrans.h"
#include "client/widgets/TTrayIcon.h"
#include "engine/TSimpleConfig.h"
#include "tests/mainwindow/XWindowSteps.h"
#include "tests/support/WidgetArtifacts.h"
#include "tests/support/WindowTestHome.h"
#include "tools/testblog/TestBlog.h"

using mirvanel::TSimpleConfig;
using mirvanel::Tfrmmain;
using mirvanel::test::UserSteps;
using mirvanel::testblog::TestBlog;
namespace x = mirvanel::test::x;

namespace {

using x::HoldsTheKeys;

// The icon's own window, embedded in the panel's tray.
QWidget* TrayIconWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->inherits("QSystemTrayIconSys") && w->isVisible()) return w;
  return nullptr;
}

// A left click on the icon, through the X server. The pointer comes from
// below it: a move with --sync to where the pointer already is waits long.
bool ClickTrayIcon() {
  QWidget* icon = TrayIconWindow();
  if (!icon) return false;
  const QMap<QString, int> g = x::Geometry(icon->winId());
  const QString x = QString::number(g["X"] + g["WIDTH"] / 2);
  const QString y = QString::number(g["Y"] + g["HEIGHT"] / 2);
  return QProcess::execute("xdotool", {"mousemove", "--sync", x, QString::number(g["Y"] + g["HEIGHT"] + 40)}) == 0 &&
         QProcess::execute("xdotool", {"mousemove", "--sync", x, y, "click", "1"}) == 0;
}

bool Viewable(const QWidget* w) {
  return x::Output("xwininfo", {"-id", QString::number(w->winId())}).contains("Map State: IsViewable");
}

bool GoneFromTheScreen(const QWidget* w) { return !Viewable(w); }

// The window manager shows it: mapped, not iconified.
bool ShownByTheWindowManager(const QWidget* w) {
  return w && Viewable(w) &&
         !x::Output("xprop", {"-id", QString::number(w->winId()), "_NET_WM_STATE"}).contains("_NET_WM_STATE_HIDDEN");
}

}  // namespace

class ExistQuestionTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase() {
    if (QGuiApplication::platformName() != "xcb") QSKIP("needs a real X server (x_window_test.sh starts one)");
    QTRY_VERIFY2_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), "no tray on the panel", 10000);
    x::FocusSeen() = new x::FocusEventsSeen;
    mirvanel::test::UseOwnWindowTestHome();
  }

  void theWindowComesBackWithTheQuestion_data() {
    QTest::addColumn<bool>("toTray");
    QTest::addColumn<QString>("answer");  // the user's keys, or the session's end
    QTest::newRow("in the tray: Escape skips") << true << "Escape";
    QTest::newRow("in the tray: the session ends") << true << "end";
    QTest::newRow("minimised: Escape skips") << false << "Escape";
    QTest::newRow("minimised: the question's close button skips") << false << "alt+F4";
  }
  void theWindowComesBackWithTheQuestion() {
    QFETCH(bool, toTray);
    QFETCH(QString, answer);
    TSimpleConfig& settings = TSimpleConfig::Instance();
    settings.c_minimizetotray = toTray;
    settings.c_closeprompt = false;
    settings.c_download_existnoalert = false;
    TestBlog blog;
    QVERIFY(blog.Start());
    QTemporaryDir files;
    Tfrmmain window;
    x::ShowOneStoredFile(window, blog, files);
    if (QTest::currentTestFailed()) return;
    auto* tray = window.findChild<mirvanel::TTrayIcon*>("TrayIcon1");
    QVERIFY(tray && tray->Visible());
    QTRY_VERIFY_WITH_TIMEOUT(TrayIconWindow(), 5000);
    int clicks = 0;
    connect(tray->Backend(), &mirvanel::TrayIconBackend::Clicked, this, [&clicks] { ++clicks; });
    x::OtherProgram other;
    x::StartOtherProgram(other, window);
    if (QTest::currentTestFailed()) return;
    QTemporaryDir target;
    const QString there = target.filePath("지울 파일.bin");
    {
      QFile f(there);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write("older");
    }
    auto* transfers = window.findChild<mirvanel::Tframetrans*>();
    QVERIFY(transfers);

    // The download asks the blog for the file's parts first: held there
    // while the user puts the window away and turns to the other program.
    blog.HoldNextAfter(0);
    window.DownloadToFolder(QFile::encodeName(target.path()));
    QTRY_VERIFY_WITH_TIMEOUT(blog.HeldNow() == 1, 10000);
    const auto putAway = [&] {
      QVERIFY(x::Activate(window.winId()));
      QVERIFY(QProcess::execute("xdotool", {"windowminimize", "--sync", QString::number(window.winId())}) == 0);
      if (toTray)
        QTRY_VERIFY_WITH_TIMEOUT(window.isHidden() && GoneFromTheScreen(&window), 5000);
      else
        QTRY_VERIFY_WITH_TIMEOUT(window.isMinimized() && GoneFromTheScreen(&window), 5000);
      QVERIFY(x::Activate(other.window));
      QTRY_VERIFY_WITH_TIMEOUT(QGuiApplication::applicationState() != Qt::ApplicationActive, 5000);
    };
    putAway();
    if (toTray) {
      // The idle window comes back with a click on the icon, and goes again.
      QVERIFY(ClickTrayIcon());
      QTRY_VERIFY2_WITH_TIMEOUT(ShownByTheWindowManager(&window) && HoldsTheKeys(&window), qPrintable(x::State()),
                                5000);
      QCOMPARE(clicks, 1);
      putAway();
    }
    if (QTest::currentTestFailed()) return;

    const auto question = [&window] { return window.findChild<mirvanel::Tfrmexist*>(); };
    const QString name = QStringLiteral("exist-question-%1").arg(toTray ? "tray" : "minimised");
    UserSteps steps;
    steps.Then("the window and the question back on the screen",
               [&] {
                 return question() && ShownByTheWindowManager(&window) && !window.isMinimized() &&
                        ShownByTheWindowManager(question()) && x::PaintedOnScreen(question());
               },
               [&] {
                 mirvanel::test::GrabScreen({}, name);
                 // Whether it took the keys is the window manager's call.
                 qInfo("the window manager %s the question the keys",
                       HoldsTheKeys(question()) ? "gave" : "did not give");
                 clicks = 0;
                 if (toTray) QVERIFY(ClickTrayIcon());
                 else if (!HoldsTheKeys(question())) QVERIFY(x::Activate(question()->winId()));
               });
    steps.Then(toTray ? "the click on the icon heard, the question with the keys" : "the question with the keys",
               [&] { return (!toTray || clicks == 1) && HoldsTheKeys(question()); },
               [&] {
                 if (answer == "end") window.CloseWithoutQuestions();  // as the termination signal does
                 else QVERIFY(x::Press(answer));
               });
    if (answer == "end")
      steps.Then("the window closed, the file skipped", [&] { return !window.isVisible() && !question(); });
    else
      steps.Then("the download over, the file skipped",
                 [&] { return !question() && transfers->CountRunning("download") == 0; });
    x::RunSteps(steps, [&] { blog.ReleaseHold(); }, [&blog] { blog.ReleaseHold(); });
    QFile kept(there);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("older"));
    settings.c_minimizetotray = true;
    window.CloseWithoutQuestions();
  }
};

QTEST_MAIN(ExistQuestionTest)
#include "ExistQuestionTest.moc"
