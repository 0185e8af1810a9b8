// The movie window through the plug-in object: what it opens or starts, the
// save dialog, refused names, errors, and stopping it while the download
// stalls or waits for the window.
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>

#include "plugin/media/core/ShellExecuteErrorText.h"
#include "plugin/media/core/Tdownload.h"
#include "plugin/media/windows/Tfrmvideo.h"
#include "plugin/media/windows/Tpluginimpl.h"
#include "plugin/media/windows/XdgDesktop.h"
#include "tests/media/FakeMediaHost.h"
#include "tests/media/ModalAnswer.h"
#include "tests/media/PatternBytes.h"
#include "tests/media/QueuedPrompts.h"
#include "tests/media/RecordingDesktop.h"
#include "tests/seeds/BlogParts.h"
#include "tests/support/FakeXdgOpen.h"
#include "tests/support/TestSupport.h"

using namespace mirvanel;
using namespace mirvanel::fennimo;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

using test::ReadAll;
std::string Bytes(std::size_t n) { return test::PatternBytes(n); }

// Returns the first top-level movie window that is not closed, or nullptr. WaitClosed and the
// tests use nullptr to mean no movie is running.
Tfrmvideo* MovieWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* v = dynamic_cast<Tfrmvideo*>(w); v && !v->IsClosed()) return v;
  return nullptr;
}

struct Movies {
  test::TempDir work;
  std::shared_ptr<test::QueuedPrompts> prompts = std::make_shared<test::QueuedPrompts>();
  std::shared_ptr<test::RecordingDesktop> desktop = std::make_shared<test::RecordingDesktop>();
  test::FakeMediaHost host;
  Tpluginimpl* plugin = nullptr;

  // otherDesktop: the desktop to use instead of the recording one;
  // realBoxes: the plug-in's own message boxes instead of recorded ones.
  explicit Movies(std::shared_ptr<DesktopSeam> otherDesktop = nullptr, bool realBoxes = false) {
    // Set on the host before the plug-in exists, so the plug-in reads it at SetHost time.
    host.settings["usemoviedefalut"] = "0";
    TpluginimplOptions options;
    options.workFolder = work.path();
    // With realBoxes the recorded prompts are not passed in, so prompts->errors stays empty and
    // the real message boxes appear instead.
    if (!realBoxes) options.prompts = prompts;
    options.desktop = otherDesktop ? otherDesktop : desktop;
    plugin = Tpluginimpl::Create(options);
    // The host sends its preview calls back through this pointer.
    host.plugin = static_cast<IMenuPlugin_V1*>(plugin);
  }
  // Release is paired with Create. Tests also detach with SetHost(nullptr) before this where they
  // check files afterwards.
  ~Movies() { plugin->Release(); }
  void Start() { plugin->SetHost(&host); }
  // Where the plug-in keeps its downloads under the work folder.
  std::string Tmp() const { return work.path() + "/plug_fennimo/tmp/"; }
  // Processes events every 5 ms for up to 20 s while a movie window stays open, then runs one more
  // event pass. Returns true only if no open movie window is left.
  bool WaitClosed() {
    Clock::time_point t = Clock::now();
    while (MovieWindow() && Clock::now() - t < 20s) QTest::qWait(5);
    QTest::qWait(1);
    return !MovieWindow();
  }
};

}  // namespace

class MediaMovieTest : public QObject {
  Q_OBJECT

private slots:
  // A 4 MiB movie is below the open threshold, so it is opened once, after the whole file has
  // arrived.
  void shortMovieOpensWholeAndWindowCloses() {
    test::BlogParts blog;
    std::string bytes = Bytes(4u << 20);
    Movies m;
    m.host.rows = {{"영화 1.avi", 0, blog.Put("movie.avi", bytes)}};
    m.host.settings["frmvideoleft"] = "40";
    m.Start();
    // The return value is checked against 0 for an accepted preview.
    QCOMPARE(m.host.PreviewRow(0), 0);
    Tfrmvideo* w = MovieWindow();
    QVERIFY(w);
    QVERIFY(w->windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(w->windowTitle(), QString("파일 버퍼링"));
    QCOMPARE(w->x(), 40);
    QCOMPARE(w->Label1->text(), QString("실행 준비중입니다..."));
    test::SaveWindowPicture(w, "movie-window");
    // A second movie while this one runs is refused.
    m.host.PreviewRow(0);
    QCOMPARE(m.prompts->errors, QStringList{"다른 파일보기가 실행중 입니다. 먼저 중지하여 주세요."});
    QVERIFY(m.WaitClosed());
    const std::string path = m.Tmp() + "영화 1.avi";
    // The movie is opened through the desktop under the host's row name, not the blog's file name.
    QCOMPARE(m.desktop->opened, std::vector<std::string>{path});
    QCOMPARE(ReadAll(path), bytes);
    struct stat st{};
    QCOMPARE(::stat(path.c_str(), &st), 0);
    QCOMPARE(st.st_mode & 0777, 0600u);
    // Still only the refusal: the finished movie added no error.
    QCOMPARE(m.prompts->errors.size(), 1);
    // The stored window position comes back unchanged after the window closes.
    QCOMPARE(m.host.settings["frmvideoleft"], std::string("40"));
    // The player may still read it: it stays until the next movie or the plug-in goes.
    QVERIFY(std::filesystem::exists(path));
    m.plugin->SetHost(nullptr);
  }

  // With movietype "0" and movieexecute set, the movie starts with that program and its path as
  // one argument, rather than being opened through the desktop.
  void bigMovieOpensEarlyWithTheConfiguredProgram() {
    test::BlogParts blog;
    Movies m;
    m.host.rows = {{"big.avi", 0, blog.Put("big.avi", Bytes(20u << 20))}};
    m.host.settings["movietype"] = "0";
    m.host.settings["movieexecute"] = "/bin/true";
    m.Start();
    m.host.PreviewRow(0);
    Tfrmvideo* w = MovieWindow();
    QVERIFY(w);
    QVERIFY(m.WaitClosed());
    QCOMPARE(m.desktop->started, (std::vector<std::vector<std::string>>{{"/bin/true", m.Tmp() + "big.avi"}}));
    QVERIFY(m.desktop->opened.empty());
    QVERIFY(m.prompts->errors.isEmpty());
  }

  // Where xdg-open runs the player in the foreground it ends only with the
  // player: the window and the download must not wait for it.
  void aPlayerThatKeepsXdgOpenHoldsNothing() {
    test::TempDir bin;
    const std::string fake = bin.path() + "/xdg-open";
    // The fake writes its own pid and its first argument next to itself. It then execs sleep 30,
    // so the same pid stays alive the way a player in the foreground would.
    test::WriteFile(fake, "#!/bin/sh\necho $$ > \"$0.pid\"\necho \"$1\" > \"$0.opened\"\nexec sleep 30\n");
    QCOMPARE(::chmod(fake.c_str(), 0755), 0);
    // The fake's folder goes first on PATH, so XdgDesktop finds it before any real xdg-open.
    test::ScopedEnv searchPath("PATH", (bin.path() + ":" + qgetenv("PATH").toStdString()).c_str());

    test::BlogParts blog;
    const std::string bytes = Bytes(20u << 20);
    Movies m(std::make_shared<XdgDesktop>());
    m.host.rows = {{"long.avi", 0, blog.Put("long.avi", bytes)}};
    m.Start();
    QCOMPARE(m.host.PreviewRow(0), 0);
    // Waits until the fake has been handed the path.
    QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(fake + ".opened"), 20000);

    // The player is still running; the event loop keeps its time.
    QElapsedTimer clock;
    clock.start();
    bool fired = false;
    // A 50 ms single-shot timer must fire well within 5 s while the fake is still sleeping, which
    // shows the event loop is not blocked waiting on it.
    QTimer::singleShot(50, [&] { fired = true; });
    QTRY_VERIFY_WITH_TIMEOUT(fired, 10000);
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));

    QVERIFY(m.WaitClosed());
    const std::string path = m.Tmp() + "long.avi";
    QCOMPARE(test::ReadFile(fake + ".opened"), path + "\n");
    QVERIFY(ReadAll(path) == bytes);
    QVERIFY(m.prompts->errors.isEmpty());
    m.plugin->SetHost(nullptr);
    // Because exec kept the script's pid, this pid is the sleeping process; it is ended so it does
    // not outlive the test.
    const int player = std::atoi(test::ReadFile(fake + ".pid").c_str());
    if (player > 0) ::kill(player, SIGTERM);
  }

  // No program here opens the movie: the window says so with that failure's
  // text while it goes on downloading. A player's own end says nothing.
  void theHandlersFailureIsShownWhileTheWindowGoesOn_data() {
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("held");  // a player in the foreground keeps xdg-open until released
    QTest::addColumn<QString>("error");
    QTest::newRow("no handler for the type") << 3 << false << "기타에러(31)";
    QTest::newRow("no such file") << 2 << false << "파일을 찾을 수 없습니다.";
    // kMissing is the FakeXdgOpen value for a run with no xdg-open to be found.
    QTest::newRow("no xdg-open") << test::FakeXdgOpen::kMissing << false << "기타에러(31)";
    QTest::newRow("opened") << 0 << false << "";
    QTest::newRow("player ends badly later") << 4 << true << "";
  }
  void theHandlersFailureIsShownWhileTheWindowGoesOn() {
    QFETCH(int, exitCode);
    QFETCH(bool, held);
    QFETCH(QString, error);
    // Passed the row's exit code, and whether the fake stays in the foreground until released.
    test::FakeXdgOpen fake(exitCode, held);
    test::BlogParts blog;
    const std::string bytes = Bytes(20u << 20);
    Movies m(std::make_shared<XdgDesktop>());
    m.host.rows = {{"film.avi", 0, blog.Put("film.avi", bytes)}};
    blog.blog.HoldNextAfter(8 << 20);  // past the point where the movie is opened
    m.Start();
    QCOMPARE(m.host.PreviewRow(0), 0);
    Tfrmvideo* w = MovieWindow();
    QVERIFY(w);
    // Waits until the blog holds the rest of the body, so the rest of the test runs while the
    // download is paused.
    QTRY_VERIFY_WITH_TIMEOUT(blog.blog.HeldNow() == 1, 20000);
    // When there is no xdg-open, there is no process whose start or argument could be checked.
    if (exitCode != test::FakeXdgOpen::kMissing) {
      QTRY_VERIFY(fake.Started());
      QCOMPARE(fake.Opened(), m.Tmp() + "film.avi");
    }
    bool fired = false;
    // Parented to the window: firing shows the window is still handling events while xdg-open runs
    // or has ended.
    QTimer::singleShot(1, w, [&] { fired = true; });
    QTRY_VERIFY(fired);

    // A failure is shown in a box owned by the movie window, and the window stays open behind it.
    if (!error.isEmpty()) {
      QTRY_COMPARE(m.prompts->errors, QStringList{error});
      QCOMPARE(m.prompts->errorOwners, QList<QWidget*>{w});
      QVERIFY(!w->IsClosed());
    } else if (!held) {
      // With no error and no hold, the test waits until the exit status has been read, so any
      // message it would cause has had its chance to appear.
      QTRY_VERIFY(fake.Reaped());  // its end has been read
    }
    blog.blog.ReleaseHold();
    // Closing after the hold is released shows the download went on despite the xdg-open result.
    QVERIFY(m.WaitClosed());  // the download went on to its end
    QVERIFY(ReadAll(m.Tmp() + "film.avi") == bytes);
    // The held fake is released only after the window has closed, so the window did not wait for
    // it.
    if (held) {
      QVERIFY(fake.Release());
      QTRY_VERIFY(fake.Reaped());
    }
    // Exactly one error when the row expects one, and none otherwise, counted after everything has
    // ended.
    QCOMPARE(m.prompts->errors.size(), error.isEmpty() ? 0 : 1);
    m.plugin->SetHost(nullptr);
  }

  // The download ends while the box is up: the window stays, answering,
  // until the box is answered, then closes.
  void aBoxUpWhenTheDownloadEndsKeepsItsWindow() {
    test::FakeXdgOpen fake(3);
    test::BlogParts blog;
    const std::string bytes = Bytes(6u << 20);
    // Real message boxes are used, so the error appears as a modal box that AnswerNextModal can
    // catch.
    Movies m(std::make_shared<XdgDesktop>(), true);
    m.host.rows = {{"film.avi", 0, blog.Put("film.avi", bytes)}};
    blog.blog.HoldNextAfter(6u << 20);
    m.Start();
    QCOMPARE(m.host.PreviewRow(0), 0);
    // QPointer becomes null once the window is deleted, which the last check waits for.
    QPointer<Tfrmvideo> w = MovieWindow();
    QVERIFY(w);
    QString text;
    bool answered = false;
    // Runs while the box is up. It releases the hold, waits for the download to finish, and checks
    // that the window is still open with a successful download before it closes the box.
    test::AnswerNextModal([&](QWidget* box) {
      text = box->findChild<QLabel*>("qt_msgbox_label")->text();
      QCOMPARE(box->parentWidget(), w.data());
      blog.blog.ReleaseHold();
      QTRY_VERIFY_WITH_TIMEOUT(w && w->Done(), 20000);
      QVERIFY(!w->IsClosed());
      QVERIFY(w->Download()->Succeeded());
      box->close();
      answered = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(answered, 20000);
    QCOMPARE(text, QString("기타에러(31)"));
    // The window goes only after the box is answered.
    QTRY_VERIFY(!w);
    QVERIFY(ReadAll(m.Tmp() + "film.avi") == bytes);
    m.plugin->SetHost(nullptr);
  }

  void progressText() {
    test::BlogParts blog;
    Movies m;
    m.Start();
    // Built on the stack, so WA_DeleteOnClose is turned off to keep the close from deleting a
    // stack object.
    Tfrmvideo w(m.plugin->Context(), nullptr);
    w.setAttribute(Qt::WA_DeleteOnClose, false);
    w.show();
    // The HEAD fails: no size, the count still shows.
    blog.blog.FailNext(1, 500);
    w.StartDownload("a.avi", blog.Put("a.avi", Bytes(1234567)));
    QTRY_VERIFY_WITH_TIMEOUT(w.IsClosed(), 10000);
    // With no size known, the total shows as -1. The count keeps its thousands separators, and the
    // bar stays at 0.
    QCOMPARE(w.Label1->text(), QString("버퍼링중... 1,234,567 byte/-1 byte"));
    QCOMPARE(w.ProgressBar1->value(), 0);
    test::SaveWindowPicture(&w, "movie-window-progress");
  }

  void hostileNamesAreRefusedOrOneCleanArgument_data() {
    QTest::addColumn<QString>("name");
    // Expected is the cleaned name, or empty when the name must be refused.
    QTest::addColumn<QString>("expected");  // "" = refused
    // Slashes are dropped and dots kept: "../../x.avi" becomes "....x.avi".
    QTest::newRow("traversal") << "../../x.avi" << "....x.avi";
    QTest::newRow("folder") << "a/b.avi" << "ab.avi";
    QTest::newRow("quotes") << "say \"hi\" \" ; rm -rf ~.avi" << "say hi  ; rm -rf ~.avi";
    // Empty, "..", and "//" (which would be empty once its slashes are removed) are refused
    // outright.
    QTest::newRow("empty") << "" << "";
    QTest::newRow("dotdot") << ".." << "";
    QTest::newRow("slashes") << "//" << "";
  }
  void hostileNamesAreRefusedOrOneCleanArgument() {
    QFETCH(QString, name);
    QFETCH(QString, expected);
    test::BlogParts blog;
    Movies m;
    // The row gets ".avi" so that, with preview_movie ".avi;", the preview goes to the movie kind.
    m.host.rows = {{name.toStdString() + ".avi", 0, blog.Put("m.avi", Bytes(1000))}};
    m.host.settings["movietype"] = "0";
    m.host.settings["movieexecute"] = "/bin/true";
    m.host.settings["preview_movie"] = ".avi;";
    m.Start();
    // The host names the file; the extension was only there to reach the movie kind.
    m.host.rows[0].name = name.toStdString();
    Tfrmvideo window(m.plugin->Context(), nullptr);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    window.StartDownload(name.toStdString(), m.host.rows[0].url);
    // A refused name gives the error, closes the window, and never creates a download.
    if (expected.isEmpty()) {
      QCOMPARE(m.prompts->errors, QStringList{"잘못된 파일이름 입니다."});
      QVERIFY(window.IsClosed());
      QVERIFY(!window.Download());
      return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(window.IsClosed(), 10000);
    // The cleaned name reaches the program as a single argument after the temporary folder.
    QCOMPARE(m.desktop->started,
             (std::vector<std::vector<std::string>>{{"/bin/true", m.Tmp() + expected.toStdString()}}));
    QVERIFY(std::filesystem::exists(m.Tmp() + expected.toStdString()));
  }

  void saveDialog() {
    test::BlogParts blog;
    std::string bytes = Bytes(3000);
    std::string address = blog.Put("keep.avi", bytes);
    test::TempDir target;
    Movies m;
    m.host.rows = {{"keep.avi", 0, address}};
    // moviesavedialog "1" makes a preview ask where to save first, starting from lastdir.
    m.host.settings["moviesavedialog"] = "1";
    m.host.settings["lastdir"] = target.path() + "/";
    m.Start();
    // Cancelled: the window goes and nothing is asked of the blog.
    std::size_t before = blog.Requests().size();
    m.host.PreviewRow(0);
    QVERIFY(m.WaitClosed());
    // The save request is recorded as folder and name joined by '|'.
    QCOMPARE(m.prompts->saveRequests, QStringList{QString::fromStdString(target.path() + "/|keep.avi")});
    QCOMPARE(blog.Requests().size(), before);
    QVERIFY(m.desktop->opened.empty());

    const std::string saved = target.path() + "/sub/mine.avi";
    std::filesystem::create_directories(target.path() + "/sub");
    // Queues the answer for the next save dialog, into an existing sub-folder.
    m.prompts->saves << QString::fromStdString(saved);
    m.host.PreviewRow(0);
    QVERIFY(m.WaitClosed());
    QCOMPARE(m.desktop->opened, std::vector<std::string>{saved});
    // lastdir follows the chosen file's folder, with a trailing slash.
    QCOMPARE(m.host.settings["lastdir"], target.path() + "/sub/");
    // Detached first, so the saved file can then be compared.
    m.plugin->SetHost(nullptr);
    QCOMPARE(ReadAll(saved), bytes);
  }

  void failuresAreShown() {
    test::BlogParts blog;
    Movies m;
    // Nothing was put at this address, so the download fails.
    m.host.rows = {{"gone.avi", 0, blog.url("/attachment/999/gone.avi")}};
    // The desktop's answer for opening a file. The first case never gets that far; the second
    // expects the error text for this same code 2.
    m.desktop->answer = 2;
    m.Start();
    m.host.PreviewRow(0);
    QVERIFY(m.WaitClosed());
    QCOMPARE(m.prompts->errors, QStringList{kMovieFailedText});
    QVERIFY(m.desktop->opened.empty());

    // Arrived, but the desktop cannot open it.
    m.prompts->errors.clear();
    m.host.rows = {{"here.avi", 0, blog.Put("here.avi", Bytes(100))}};
    m.host.PreviewRow(0);
    QVERIFY(m.WaitClosed());
    // The desktop's code is turned into its text the same way as in ShellExecuteErrorText.
    QCOMPARE(m.prompts->errors, QStringList{QString::fromStdString(ShellExecuteErrorText(2))});
  }

  void stopReturnsWithinASecond_data() {
    QTest::addColumn<bool>("stalled");  // else the thread waits inside 2026
    QTest::addColumn<bool>("byButton");  // else the window is destroyed
    QTest::newRow("stalled, 중지") << true << true;
    QTest::newRow("stalled, close") << true << false;
    QTest::newRow("in 2026, 중지") << false << true;
    QTest::newRow("in 2026, close") << false << false;
  }
  void stopReturnsWithinASecond() {
    QFETCH(bool, stalled);
    QFETCH(bool, byButton);
    test::BlogParts blog;
    Movies m;
    m.Start();
    // Made on the heap so one row can delete it directly, with the QPointer telling when it is
    // gone in either row.
    auto* w = new Tfrmvideo(m.plugin->Context(), nullptr);
    QPointer<Tfrmvideo> guard(w);
    w->show();
    w->StartDownload("s.avi", stalled ? blog.Stall() : blog.Put("s.avi", Bytes(100000)));
    if (stalled) {
      QTRY_VERIFY_WITH_TIMEOUT(blog.StalledNow() > 0, 5000);
    } else {
      // No events handled: the thread sits in its last progress message.
      std::this_thread::sleep_for(500ms);
    }
    Clock::time_point t = Clock::now();
    if (byButton) {
      // The button closes the window at once and drops the download before returning.
      w->BitBtn1->click();
      QVERIFY(w->IsClosed());
      QVERIFY(!w->Download());
    } else {
      delete w;
    }
    // Either way of stopping must return within a second, even though the download thread is
    // stuck.
    QVERIFY(Clock::now() - t < 1s);
    // In the button rows, the window's deletion comes later through the event loop, so this check
    // polls.
    QTRY_VERIFY(!guard);
    QVERIFY(m.desktop->opened.empty());
  }
};

QTEST_MAIN(MediaMovieTest)
#include "MediaMovieTest.moc"
