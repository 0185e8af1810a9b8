// The main window: its command table, the information bar, closing (the
// question matrix and the release order), a later start's seed waiting for
// modal dialogs, the backup clean-up by hand, and the seed cache.
#include <QAction>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QMenuBar>
#include <QtTest>

#include "client/dialogs/MessageBoxes.h"
#include "client/dialogs/Tfrmuploadlist.h"
#include "client/main/InfoBarText.h"
#include "client/main/TOnceInstance.h"
#include "client/main/Tfrmmain.h"
#include "client/widgets/DesktopOpener.h"
#include "client/widgets/TTrayIcon.h"
#include "client/widgets/Tballoon.h"
#include "client/widgets/TzAPIBalloon.h"
#include "tests/support/EventCounter.h"
#include "tests/support/FakeXdgOpen.h"
#include "tests/support/WidgetArtifacts.h"
#include "tests/support/WindowTestHome.h"
#include "tests/widgets/FakeTrayBackend.h"
#include <atomic>
#include <thread>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QTextEdit>
#include "client/dialogs/Tfrmtrans.h"
#include "tests/transfer/TestJob.h"
#include "tests/transfer/TransferPluginStub.h"
#include "tools/testblog/TestBlog.h"
#include "client/transfer/Tframetrans.h"
#include "engine/TPluginManager.h"
#include "engine/Tupload.h"
#include "common/WindowMessages.h"
#include "engine/TSimpleConfig.h"
#include "engine/Ttistory.h"
#include "platform/Folders.h"
#include <QComboBox>
#include <QLineEdit>
#include "client/login/Tfrmlogin.h"

using mirvanel::MessageBoxes;
using mirvanel::Tfrmmain;

namespace {

// One box the responder was asked to show: its kind and its text. boxes_ keeps them in call order,
// so a test can check both how many came and what the first or last one said.
struct Box {
  MessageBoxes::Kind kind;
  QString text;
};

// Short wrapper so the window tests can save a picture of a widget under a name with a single
// call.
void SaveGrab(QWidget* widget, const QString& name) { mirvanel::test::SaveWidgetPicture(widget, name); }

}  // namespace

// Notes every transfer hook call made once the test says the window has closed.
class RecordingPlugin : public mirvanel::test::TransferPluginStub {
public:
  // The QObject argument is ignored and no Qt parent is set, so the window does not own this
  // object as a child; the test hands it to the window's plug-in list instead.
  explicit RecordingPlugin(QObject*) : TransferPluginStub("recorder") {}
  // Both hooks leave the data pointers and sizes untouched and return 0 from Note; only the call
  // count matters to the test.
  std::int32_t OnUploadData(std::uint8_t**, std::int32_t, std::uint8_t*) noexcept override { return Note(); }
  std::int32_t OnDownloadData(std::uint8_t**, std::int32_t, std::uint8_t*) noexcept override { return Note(); }
  // Static, so the test can set the flag without keeping a handle to the plug-in. Atomic, because
  // the test thread writes it and the hooks read it wherever the transfer calls them.
  static inline std::atomic<bool> windowClosed{false};
  // Counts only calls made while windowClosed is true. It is never reset, so it adds up over every
  // row of closeWhileAnUploadWithStoragePostRuns, and a late call in one row also fails each row
  // after it.
  static inline std::atomic<int> callsAfterRelease{0};

private:
  std::int32_t Note() {
    if (windowClosed) ++callsAfterRelease;
    return 0;
  }
};

class MainWindowTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase() { mirvanel::test::UseOwnWindowTestHome(); }
  // Each row starts with an empty box log and answer_ set to true. The responder stands in for
  // every real message box: it records the box and returns answer_ as it is at the moment of
  // asking. A test that changes answer_ part way through therefore changes only the boxes that
  // come after.
  void init() {
    boxes_.clear();
    answer_ = true;
    MessageBoxes::SetResponder([this](MessageBoxes::Kind kind, const QString& text) {
      boxes_.push_back({kind, text});
      return answer_;
    });
  }
  // Removes the responder after each row. terminationWhileAWorkersBoxIsOpen installs one that
  // captures its own locals by reference, and that responder must not outlive the row.
  void cleanup() { MessageBoxes::SetResponder(nullptr); }

  // One row per named action: its object name, its expected caption as a UTF-8 literal, and its
  // shortcut. An empty QKeySequence means the action must have no shortcut.
  void commandTable_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QKeySequence>("shortcut");
    const struct {
      const char* name;
      const char* caption;
      QKeySequence shortcut;
    } rows[] = {
        {"TBItem3", "로그인(F1)", QKeySequence(Qt::Key_F1)},
        {"TBItem10", "뒤로", {}},
        {"TBItem5", "앞으로", {}},
        {"TBItem1", "새로고침", {}},
        {"TBItem9", "위로", {}},
        {"N13", "위로이동", QKeySequence(Qt::Key_Backspace)},
        {"TBItem24", "큰 아이콘", {}},
        {"TBItem21", "리포트", {}},
        {"TBItem32", "파일 업로드", {}},
        {"N4", "이 폴더에 파일 업로드 하기", QKeySequence(Qt::CTRL | Qt::Key_U)},
        {"TBItem4", "파일목록 가져오기", {}},
        {"TBItem26", "검색하기", QKeySequence(Qt::CTRL | Qt::Key_F)},
        {"TBItem8", "프로그램 설정", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O)},
        {"TBItem6", "DB백업파일 정리", {}},
        {"TBItem11", "마지막 받은폴더 열기", QKeySequence(Qt::CTRL | Qt::Key_O)},
        {"TBItem25", "포터블(USB..)로 사용", {}},
        {"TBItem33", "블로그 내부 저장소", {}},
        {"TBItem30", "종료", QKeySequence(Qt::ALT | Qt::Key_F4)},
        {"TBItem12", "알맹이파일 불러오기", QKeySequence(Qt::Key_F4)},
        {"TBItem18", "알맹이파일 웹주소에서 불러오기", QKeySequence(Qt::CTRL | Qt::Key_W)},
        {"TBItem19", "마지막 불러온 알맹이 열기", QKeySequence(Qt::Key_F3)},
        {"TBItem20", "알맹이파일 데모", {}},
        {"TBItem15", "알맹이서버는 무엇인가?", {}},
        {"TBItem17", "알맹이서버 시작", {}},
        {"TBItem16", "알맹이서버 정지", {}},
        {"TBItem29", "전세계 당나귀 파일 검색", {}},
        {"TBItem34", "프로그램 FAQ", {}},
        {"TBItem31", "미르바넬 정보", {}},
        {"N27", "내컴퓨터 탐색 폴더 보기", {}},
        {"N15", "음악 순차적으로 반복", {}},
        {"N17", "사용 가능한 메뉴가 없습니다.", {}},
    };
    // The row is named after the action's object name, so a failure report says which command
    // differs.
    for (const auto& r : rows)
      QTest::newRow(r.name) << QString(r.name) << QString::fromUtf8(r.caption) << r.shortcut;
  }
  void commandTable() {
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QKeySequence, shortcut);
    // Every row builds a fresh window. findChild searches all of the window's descendants by
    // object name, so an action is found whether it sits in a menu or on a toolbar.
    Tfrmmain window;
    QAction* action = window.findChild<QAction*>(name);
    // Stops the row, printing the name, before a null action could be dereferenced.
    QVERIFY2(action, qPrintable(name));
    QCOMPARE(action->text(), caption);
    QCOMPARE(action->shortcut(), shortcut);
    // Each window test ends this way, so the close question never comes up and no box is added to
    // boxes_ after the checks.
    window.CloseWithoutQuestions();
  }

  void menusAndStubs() {
    Tfrmmain window;
    QStringList menus;
    for (QAction* a : window.menuBar()->actions()) menus << a->text();
    // The expected captions keep Qt's & mnemonic markers, because QAction::text() returns them.
    QCOMPARE(menus, (QStringList{"프로그램(&P)", "알맹이 파일(&R)", "알맹이서버(&S)", "유용한 사이트(&G)", "도움말(&H)"}));
    // N17 is the placeholder entry with the "no menu available" caption, so it is expected to be
    // greyed out.
    QVERIFY(!window.findChild<QAction*>("N17")->isEnabled());
    // These are the toolbar navigation and list commands. They are expected to be disabled in a
    // window that has not logged in.
    for (const char* name : {"TBItem10", "TBItem5", "TBItem1", "TBItem9", "TBItem4"})
      QVERIFY2(!window.findChild<QAction*>(name)->isEnabled(), name);
    window.CloseWithoutQuestions();
  }

  // mode is passed as a plain int. Going by the row names, 0 is the folder list, 1 the seed list
  // and 2 the search results. The seed rows get the same text and the teal colour (0, 128, 128)
  // whether logged in or not. Every other row is black, and it is the not-logged-in rows that show
  // the login request.
  void infoBarText_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("color");
    QTest::newRow("folder, not logged in") << 0 << false << "로그인을 해주세요." << QColor(Qt::black);
    QTest::newRow("search, not logged in") << 2 << false << "로그인을 해주세요." << QColor(Qt::black);
    QTest::newRow("seed, not logged in") << 1 << false << "알맹이파일" << QColor(0, 128, 128);
    QTest::newRow("seed, logged in") << 1 << true << "알맹이파일" << QColor(0, 128, 128);
    // The expected text is built from the fields set in infoBarText: folderPath "문서/사진", itemCount
    // 3 and splitMegabytes 10.
    QTest::newRow("folder") << 0 << true << "문서/사진 (3개 파일),분할업로드크기:10M" << QColor(Qt::black);
    QTest::newRow("search") << 2 << true << "\"여름 휴가\" 검색결과(3개)" << QColor(Qt::black);
  }
  void infoBarText() {
    QFETCH(int, mode);
    QFETCH(bool, loggedIn);
    QFETCH(QString, text);
    QFETCH(QColor, color);
    // Calls the pure text function with no window. Every field is filled in for every row, so only
    // mode and loggedIn decide which of them end up in the line.
    mirvanel::InfoBarState s;
    s.mode = mode;
    s.loggedIn = loggedIn;
    s.folderPath = "문서/사진";
    s.itemCount = 3;
    s.splitMegabytes = 10;
    s.keyword = "여름 휴가";
    const mirvanel::InfoBarLine line = mirvanel::InfoBarText(s);
    QCOMPARE(line.text, text);
    QCOMPARE(line.color, color);
  }

  void infoBarInTheWindow() {
    Tfrmmain window;
    window.resize(900, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // QTRY_COMPARE, because the label is filled in only after the window is shown and the event
    // loop has run.
    QTRY_COMPARE(window.InfoLabel()->text(), QString("로그인을 해주세요."));
    SaveGrab(&window, "mainwindow");
    // Switching to the seed list is enough to get the teal seed line, even though this window is
    // not logged in.
    window.SetMode(Tfrmmain::ListMode::Seed);
    QTRY_COMPARE(window.InfoLabel()->text(), QString("알맹이파일"));
    QCOMPARE(window.InfoLabel()->palette().color(QPalette::WindowText), QColor(0, 128, 128));
    SaveGrab(&window, "mainwindow-seed");
    window.CloseWithoutQuestions();
  }

  // The login command opens the login dialog on the window's own account;
  // after the blog accepts, the information bar leaves "로그인을 해주세요.".
  void loginCommandLogsIn() {
    // A local test blog that accepts only user "kim" with password "pw".
    mirvanel::testblog::TestBlog::Options o;
    o.user = "kim";
    o.password = "pw";
    mirvanel::testblog::TestBlog blog(o);
    QVERIFY(blog.Start());
    Tfrmmain window;
    window.show();
    QTRY_COMPARE(window.InfoLabel()->text(), QString("로그인을 해주세요."));
    bool filled = false;
    // The timer is queued before trigger(), and trigger() does not return until the login dialog
    // closes. The lambda therefore runs inside the dialog's own event loop, where it fills the
    // fields and presses the button as a user would.
    QTimer::singleShot(0, &window, [&] {
      auto* login = window.findChild<mirvanel::Tfrmlogin*>();
      // A failing QVERIFY here only returns from the lambda. filled then stays false, and the
      // check after trigger() catches it.
      QVERIFY(login);
      login->findChild<QComboBox*>("ComboBox2")->setEditText(QString::fromStdString(blog.Url("/")));
      login->findChild<QLineEdit*>("Edit3")->setText("127.0.0.1/login");
      login->findChild<QLineEdit*>("Edit1")->setText("kim");
      login->findChild<QLineEdit*>("Edit2")->setText("pw");
      login->findChild<QPushButton*>("BitBtn1")->click();
      filled = true;
    });
    window.findChild<QAction*>("TBItem3")->trigger();  // returns once the dialog closed
    QVERIFY(filled);
    // Success is read from the account's blog id rather than from the dialog.
    QCOMPARE(window.Account()->BlogId(), std::string("1"));
    QVERIFY(window.InfoLabel()->text() != QString("로그인을 해주세요."));
    // A successful login must not show any box.
    QVERIFY(boxes_.empty());
    window.CloseWithoutQuestions();
  }

  // prompt is the close-prompt setting. forUpdate sends the close-for-update message instead of
  // calling close(). answer is what the responder replies. asked says whether the close question
  // is expected, and closed whether the window ends up closed. In the update row the question is
  // skipped even though prompt is on and the answer is No.
  void closeMatrix_data() {
    QTest::addColumn<bool>("prompt");
    QTest::addColumn<bool>("forUpdate");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("closed");
    QTest::newRow("no prompt") << false << false << true << false << true;
    QTest::newRow("prompt, yes") << true << false << true << true << true;
    QTest::newRow("prompt, no") << true << false << false << true << false;
    QTest::newRow("prompt, for update") << true << true << false << false << true;
  }
  void closeMatrix() {
    QFETCH(bool, prompt);
    QFETCH(bool, forUpdate);
    QFETCH(bool, answer);
    QFETCH(bool, asked);
    QFETCH(bool, closed);
    Tfrmmain window;
    window.show();
    // This is the shared config singleton, and the value stays set for later tests. It is set
    // after the window is built, because the window reads it when closing.
    mirvanel::TSimpleConfig::Instance().c_closeprompt = prompt;
    // Started here so the row can check that a completed close stops the seed server and a refused
    // close leaves it running.
    window.StartSeedServer();
    answer_ = answer;
    if (forUpdate)
      window.Target()->send(mirvanel::kMsgCloseForUpdate, 0, 0, 0);  // from this thread: handled at once
    else
      window.close();
    // QTRY_COMPARE, because the close can finish through queued events.
    QTRY_COMPARE(window.isVisible(), !closed);
    QCOMPARE(boxes_.size(), asked ? 1u : 0u);
    if (asked) QCOMPARE(boxes_[0].text, QString("미르바넬(mirvanel) 프로그램을 종료 하시겠습니까?"));
    // Closed: nothing runs any more and the account object is gone.
    QCOMPARE(window.SeedServerRunning(), !closed);
    // After a completed close, Account() and Plugins() both return null. A refused close keeps
    // them.
    QCOMPARE(window.Account() == nullptr, closed);
    QCOMPARE(window.Plugins() == nullptr, closed);
    // This also runs on windows that are already closed. For the refused rows it is the real
    // close, and the next line checks the seed server has stopped in every row.
    window.CloseWithoutQuestions();
    QVERIFY(!window.SeedServerRunning());
  }

  void balloonFromAWorkerAtTheInformationBar() {
    Tfrmmain window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QByteArray text = "파일을 모두 받았습니다.";
    // The message carries a raw pointer into text. text is a local that lives until the end of the
    // test, so it outlives the worker, which is joined before the test returns.
    std::thread worker([&] { window.Target()->send(mirvanel::kMsgBalloon, reinterpret_cast<mirvanel::WParam>(text.constData()), 2, 0); });
    // QTRY_VERIFY spins the GUI event loop, which is where the window handles the worker's
    // message. Joining only afterwards keeps that loop running while the worker's send is in
    // flight.
    QTRY_VERIFY(window.Balloon()->Balloon()->Showing());
    worker.join();
    window.CloseWithoutQuestions();
  }

  // The window is expected to hide only when the setting is on and the tray reports that it is
  // available. Otherwise minimising leaves it shown.
  void minimiseToTray_data() {
    QTest::addColumn<bool>("toTray");
    QTest::addColumn<bool>("trayAvailable");
    QTest::addColumn<bool>("hidden");
    QTest::newRow("setting on, tray") << true << true << true;
    QTest::newRow("setting on, no tray") << true << false << false;
    QTest::newRow("setting off") << false << true << false;
  }
  void minimiseToTray() {
    QFETCH(bool, toTray);
    QFETCH(bool, trayAvailable);
    QFETCH(bool, hidden);
    // The fake tray backend is passed into the window's constructor, which takes ownership. A raw
    // pointer is kept first so the test can still drive the fake and inspect it later.
    auto backend = std::make_unique<mirvanel::test::FakeTrayBackend>();
    backend->available = trayAvailable;
    mirvanel::test::FakeTrayBackend* tray = backend.get();
    Tfrmmain window(nullptr, std::move(backend));
    mirvanel::TSimpleConfig::Instance().c_minimizetotray = toTray;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.showMinimized();
    // A fixed wait rather than QTRY, because in two of the rows the expected outcome is that
    // nothing changes.
    QTest::qWait(200);
    QCOMPARE(window.isHidden(), hidden);
    if (hidden) {
      tray->ClickMessage();  // a balloon click brings it back
      QTRY_VERIFY(window.isVisible());
    }
    // Resets the shared setting before closing, so later rows and tests do not start with it on.
    mirvanel::TSimpleConfig::Instance().c_minimizetotray = false;
    window.CloseWithoutQuestions();
    // Closing the window must also hide its tray icon.
    QVERIFY(!tray->visible);
  }

  void singleJob_data() {
    QTest::addColumn<int>("errors");
    QTest::newRow("no error: the dialog closes") << 0;
    QTest::newRow("two errors: the dialog stays with 닫기") << 2;
  }
  void singleJob() {
    QFETCH(int, errors);
    Tfrmmain window;
    window.show();
    // The single-job dialog already exists as a hidden child of the window before any job is run.
    auto* dialog = window.findChild<mirvanel::Tfrmtrans*>();
    QVERIFY(dialog);
    bool sawClose = false;
    // The dialog stays open with errors: read it and close it as the user does.
    QTimer reader;
    // Fires every 20 ms inside the loop RunSingleJob waits in. It acts only once (sawClose) and
    // only while the dialog is visible. It checks the 닫기 caption, the first error text in the log,
    // and that the window no longer holds the finished job. Then it clicks the button as a user
    // would.
    connect(&reader, &QTimer::timeout, this, [&] {
      if (sawClose || !dialog->isVisible()) return;
      sawClose = true;
      QCOMPARE(dialog->Button1()->text(), QString("닫기"));
      QVERIFY(dialog->Log()->toPlainText().contains("첫 오류"));
      QVERIFY(!window.SingleJob());
      mirvanel::test::SaveWidgetPicture(dialog, "singlejob-errors");
      dialog->Button1()->click();
    });
    reader.start(20);
    // A job over at once never shows its dialog.
    mirvanel::test::EventCounter shows(dialog, QEvent::Show);
    // The job sets a total of 2 and then adds as many errors as the row asks for, each with its
    // own status text. With 0 errors it ends at once.
    auto job = std::make_unique<mirvanel::test::TestJob>([errors](mirvanel::test::TestJob& j) {
      j.Record().SetTotal(2);
      for (int i = 0; i < errors; ++i) {
        j.SetStatusText(i == 0 ? "첫 오류" : "둘째 오류");
        j.AddError();
      }
    });
    QVERIFY(window.RunSingleJob(std::move(job)));  // returns when the dialog closes
    QVERIFY(!dialog->isVisible());
    QCOMPARE(sawClose, errors != 0);
    // The dialog is shown exactly once when errors keep it open, and never when the job ends
    // cleanly.
    QCOMPARE(shows.count, errors != 0 ? 1 : 0);
    QVERIFY(!window.SingleJob());
    window.CloseWithoutQuestions();
  }

  void closingForUpdateJoinsARunningSingleJob() {
    Tfrmmain window;
    window.show();
    std::atomic<bool> ended{false};
    // The body waits in 1 ms steps until the job is terminated. Only the window's close can end
    // it.
    auto job = std::make_unique<mirvanel::test::TestJob>([&](mirvanel::test::TestJob& j) {
      while (!j.GetTerminated()) j.Wait(1);
      ended = true;
    });
    // Fires after 100 ms, inside the nested loop of RunSingleJob, while the job is still running.
    QTimer::singleShot(100, this, [&] { window.Target()->send(mirvanel::kMsgCloseForUpdate, 0, 0, 0); });
    QVERIFY(window.RunSingleJob(std::move(job)));
    // RunSingleJob returned only after the close had terminated the job and waited for its body to
    // finish.
    QVERIFY(ended);
    QVERIFY(!window.isVisible());
    // No CloseWithoutQuestions at the end: the close-for-update message has already released the
    // window's account.
    QVERIFY(!window.Account());
  }

  // A session ending while a worker's box is open: closing must wait for the
  // box's handler to return, or it joins a worker that waits for that handler.
  void terminationWhileAWorkersBoxIsOpen() {
    Tfrmmain window;
    window.show();
    bool asked = false;
    bool closedInsideTheHandler = false;
    // Replaces the responder from init for this row. The first box closes the window from inside
    // the handler, as the termination signal would. That close must not take effect before the
    // handler returns, so the window is expected to be still visible at that point. Every box is
    // answered No.
    MessageBoxes::SetResponder([&](MessageBoxes::Kind, const QString&) {
      if (!asked) {
        asked = true;
        window.CloseWithoutQuestions();  // as the termination signal does
        closedInsideTheHandler = !window.isVisible();
      }
      return false;
    });
    std::atomic<bool> ended{false};
    auto job = std::make_unique<mirvanel::test::TestJob>([&](mirvanel::test::TestJob& j) {
      // Sent from the job's own thread. The box it brings up is answered on the GUI thread by the
      // responder above.
      window.Target()->send(mirvanel::kMsgSeedServerPort, 0, 0, 0);  // the "no port" box
      while (!j.GetTerminated()) j.Wait(1);
      ended = true;
    });
    // Returns once the deferred close has terminated the job and its loop has ended.
    QVERIFY(window.RunSingleJob(std::move(job)));
    QTRY_VERIFY(!window.isVisible());
    QVERIFY(asked);
    QVERIFY(!closedInsideTheHandler);
    QVERIFY(ended);
  }

  void closeWhileAnUploadWithStoragePostRuns_data() {
    QTest::addColumn<bool>("prompt");
    QTest::addColumn<bool>("forUpdate");
    QTest::addColumn<bool>("closed");
    // While this upload runs, a normal close is refused with a box whether the prompt setting is
    // on or off. Only close-for-update goes ahead.
    QTest::newRow("no prompt: refused") << false << false << false;
    QTest::newRow("prompt: refused") << true << false << false;
    QTest::newRow("for update: closed") << true << true << true;
  }
  void closeWhileAnUploadWithStoragePostRuns() {
    QFETCH(bool, prompt);
    QFETCH(bool, forUpdate);
    QFETCH(bool, closed);
    mirvanel::testblog::TestBlog blog;
    QVERIFY(blog.Start());
    blog.StallNext(1000);  // the upload stays in its first request
    // A 4096-byte file for the upload to send. It is removed at the end of the row.
    const QString file = QDir::temp().filePath("upload-while-closing.bin");
    {
      QFile f(file);
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(QByteArray(4096, 'x'));
    }
    Tfrmmain window;
    window.show();
    mirvanel::TSimpleConfig::Instance().c_closeprompt = prompt;
    auto* view = window.findChild<mirvanel::Tframetrans*>();
    QVERIFY(view);
    // A plug-in that notes every call it gets, and whether the window had closed by then.
    auto* recorder = new RecordingPlugin(&window);
    // Added before the upload is built, so the plug-in list passed to the upload with SetPlugins
    // includes the recorder.
    QVERIFY(window.Plugins()->AddPlugin(mirvanel::ComPtr<mirvanel::IBasePlugin>::Adopt(recorder)));
    const mirvanel::TtransAccount account{{}, "1", blog.Url("/"), "user", "password"};
    auto upload = std::make_unique<mirvanel::Tupload>(account, 1);
    upload->SetPlacePostId("7");
    upload->SetPaths({file.toStdString()});
    upload->SetPlugins(window.Plugins()->Plugins());
    // AddTransfer returns the job it now holds. Start() begins the upload, which then stalls in
    // its first request.
    view->AddTransfer(std::move(upload))->Start();
    // The transfer view refuses to close while the upload is under way. Waiting for that makes
    // sure the close below meets a running upload.
    QTRY_VERIFY(!view->CanClose());
    if (forUpdate)
      window.Target()->send(mirvanel::kMsgCloseForUpdate, 0, 0, 0);
    else
      window.close();
    QTRY_COMPARE(window.isVisible(), !closed);
    if (closed) {
      // Set only after the window has closed. Any hook call during the next 200 ms counts as a
      // call after release.
      RecordingPlugin::windowClosed = true;
      QTest::qWait(200);
      QCOMPARE(boxes_.size(), 0u);
      QVERIFY(!window.Plugins());
      QVERIFY(!window.findChild<mirvanel::Tframetrans*>());  // its jobs joined with it
    } else {
      QCOMPARE(boxes_.size(), 1u);
      QCOMPARE(boxes_[0].text, QString("업로드중입니다.. 종료전 업로드를 먼저 중지하여 주세요."));
      // The refused rows then close for real and watch for late calls in the same way.
      window.CloseWithoutQuestions();
      RecordingPlugin::windowClosed = true;
      QTest::qWait(200);
    }
    QCOMPARE(RecordingPlugin::callsAfterRelease.load(), 0);
    // Cleared so the next row starts unflagged. callsAfterRelease is deliberately left as it is.
    RecordingPlugin::windowClosed = false;
    QFile::remove(file);
  }

  // The outside pages go to xdg-open, never waited for; only xdg-open's own
  // failure comes back as a box, once it has ended.
  void outsidePageThatCannotOpen_data() {
    QTest::addColumn<int>("exitCode");
    // Together with exitCode, the row table expects a box for the two rows where xdg-open ends by
    // itself with a nonzero code or is missing. The held row expects none, even though it exits
    // nonzero once released.
    QTest::addColumn<bool>("held");  // a browser in the foreground keeps xdg-open until released
    QTest::addColumn<bool>("box");
    QTest::newRow("no handler") << 3 << false << true;
    QTest::newRow("no xdg-open") << mirvanel::test::FakeXdgOpen::kMissing << false << true;
    QTest::newRow("handler opens it") << 0 << false << false;
    QTest::newRow("browser ends badly later") << 4 << true << false;
  }
  void outsidePageThatCannotOpen() {
    QFETCH(int, exitCode);
    QFETCH(bool, held);
    QFETCH(bool, box);
    Tfrmmain window;
    window.show();
    {
      // The fake lives only in this block, so it is gone before the window closes.
      mirvanel::test::FakeXdgOpen fake(exitCode, held);
      window.findChild<QAction*>("TBItem34")->trigger();  // "프로그램 FAQ"
      // When xdg-open is missing, nothing is started, so there is neither a start nor an address
      // to check.
      if (exitCode != mirvanel::test::FakeXdgOpen::kMissing) {
        QTRY_VERIFY(fake.Started());
        QVERIFY(QString::fromStdString(fake.Opened()).startsWith("http"));
      }
      if (held) {
        // trigger() has already returned while the fake is still held, which shows the opener does
        // not wait for xdg-open.
        QVERIFY(!fake.Reaped());
        QVERIFY(fake.Release());
      }
      if (box) {
        QTRY_COMPARE(boxes_.size(), 1u);
        QCOMPARE(boxes_[0].kind, MessageBoxes::Kind::Error);
        QCOMPARE(boxes_[0].text, QString::fromUtf8(mirvanel::DesktopOpener::kCannotOpenText));
      } else {
        QTRY_VERIFY(fake.Reaped());  // its end has been read
        QCOMPARE(boxes_.size(), 0u);
      }
    }
    window.CloseWithoutQuestions();
  }

  // Failures that once left an empty dialog or only a line on standard
  // error: each shows its box with the reason.
  void failuresShowTheirBox_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("lead");
    QTest::newRow("upload list unreadable") << "uploadlist" << "업로드 리스트 파일을 읽을 수 없습니다.";
    QTest::newRow("no single-instance socket") << "once" << "다른 실행을 받을 준비를 하지 못했습니다 (";
  }
  void failuresShowTheirBox() {
    QFETCH(QString, what);
    QFETCH(QString, lead);
    QTemporaryDir dir;
    if (what == "uploadlist") {
      mirvanel::Tfrmuploadlist list;
      // The file does not exist in the fresh temporary folder. Loading must fail and leave the
      // list empty, and the responder receives the box.
      QVERIFY(!list.LoadList(QFile::encodeName(dir.filePath("없는 목록.txt")).toStdString()));
      QCOMPARE(list.List()->topLevelItemCount(), 0);
    } else {
      // A folder name longer than a socket address can hold.
      const QString runtime = dir.filePath(QString(120, QChar('r')));
      QVERIFY(QDir().mkpath(runtime));
      // The old value is saved and restored straight after construction, so the long path affects
      // only this TOnceInstance and not the tests that follow.
      const QByteArray old = qgetenv("XDG_RUNTIME_DIR");
      qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
      {
        mirvanel::TOnceInstance once({});
        qputenv("XDG_RUNTIME_DIR", old);
        // A failure to listen still leaves this copy in the First role, and the error is kept for
        // reporting.
        QCOMPARE(once.role(), mirvanel::TOnceInstance::Role::First);
        QVERIFY(!once.ListenError().isEmpty());
        // Reports with no parent widget. The box goes to the responder like any other.
        once.ReportListenError(nullptr);
      }
    }
    QCOMPARE(boxes_.size(), 1u);
    QCOMPARE(boxes_[0].kind, MessageBoxes::Kind::Error);
    QVERIFY2(boxes_[0].text.startsWith(lead), qPrintable(boxes_[0].text));
    // The + 4 requires some reason text after the lead, not just the lead itself.
    QVERIFY2(boxes_[0].text.size() > lead.size() + 4, qPrintable(boxes_[0].text));  // and the reason
  }

  void secondStartWaitsForModalDialogs() {
    Tfrmmain window;
    window.show();
    QDialog modal(&window);
    modal.setWindowModality(Qt::ApplicationModal);
    modal.show();
    // The seed path has blanks inside and spaces and CRLF around it. It must not be opened while
    // an application-modal dialog is open.
    window.ReceiveSecondStart(" /tmp/a b.mirvanel \r\n");
    QTest::qWait(600);
    QCOMPARE(boxes_.size(), 0u);
    modal.close();
    // The seed is opened only once the modal dialog has closed. The file does not exist, so
    // exactly one box reports it.
    QTRY_COMPARE(boxes_.size(), 1u);  // the seed is opened: the missing file is reported
    // An argument of only blanks and CRLF trims to nothing. It opens nothing and adds no box.
    window.ReceiveSecondStart(" \r\n");
    QTest::qWait(300);
    QCOMPARE(boxes_.size(), 1u);
    window.CloseWithoutQuestions();
  }

  void backupCleanupByHand() {
    Tfrmmain window;
    const QString folder = QString::fromStdString(window.Account()->BackupFolder());
    QDir().mkpath(folder + "/sub");
    // The folder holds only a sub-folder, so there is nothing to clean up yet.
    window.TBItem6Click();
    QCOMPARE(boxes_.size(), 1u);
    QCOMPARE(boxes_[0].text, QString("정리할 파일이 없습니다."));
    // Four files are made, but the question counts 3: the dot file is not counted. The "[1]" name
    // counts like the others.
    for (const char* name : {"main_2026-01-01.db", "main_2026-01-02.db", "main_2026-01-02[1].db", ".hidden"}) {
      QFile f(folder + "/" + name);
      QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // With No, all four files must still be there.
    answer_ = false;
    window.TBItem6Click();
    QCOMPARE(boxes_.back().text, QString("DB백업폴더에 3개의 파일이 있습니다. 모두 삭제하시겠습니까?"));
    // QDir::Hidden is needed so the dot file is included in the count.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 4);
    answer_ = true;
    window.TBItem6Click();
    QCOMPARE(boxes_.back().text, QString("모두 삭제하였습니다."));
    // Yes deletes the three counted files. The dot file and the sub-folder stay.
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{".hidden"});
    QVERIFY(QDir(folder + "/sub").exists());
    window.CloseWithoutQuestions();
  }

  // Closing removes the .mirvanel files from the seed folder, keeps other files there, and writes
  // recent.dat in the data folder.
  void closingEmptiesOnlyOurSeedsAndWritesRecentList() {
    const QString seeds = QString::fromStdString(mirvanel::DataFolder()) + "/seed";
    QDir().mkpath(seeds);
    for (const char* name : {"preview1.mirvanel", "notes.txt"}) {
      QFile f(seeds + "/" + name);
      QVERIFY(f.open(QIODevice::WriteOnly));
    }
    {
      // The window is scoped so it is destroyed before the folder is checked.
      Tfrmmain window;
      window.CloseWithoutQuestions();
    }
    QCOMPARE(QDir(seeds).entryList(QDir::Files), QStringList{"notes.txt"});
    QVERIFY(QFile::exists(QString::fromStdString(mirvanel::DataFolder()) + "/recent.dat"));
  }

private:
  // Every box the responder saw in this row, in order.
  std::vector<Box> boxes_;
  // The answer the responder gives to any box that is asked.
  bool answer_ = true;
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
