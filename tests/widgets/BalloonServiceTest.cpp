/*
 * Tests Tballoon as the plug-in balloon service, reached through IballoonPlugin_V1 and tied to a
 * tray icon with a fake backend. Make gives the fake to TTrayIcon but keeps a raw pointer for
 * inspecting sent messages. It also keeps the Tballoon object pointer next to the ComPtr so tests
 * can reach its TzAPIBalloon. Calls return 0 on success and 1 on refusal, and IsShowing returns 0
 * while a balloon shows and 1 otherwise. The tests cover defaults, showing at a control or a
 * point, clearing with empty text, tray timeouts and refusals, and calls and the last release made
 * from a worker thread.
 */
#include <atomic>
#include <thread>

#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include "client/widgets/Tballoon.h"
#include "client/widgets/TzAPIBalloon.h"
#include "client/widgets/TzBalloonWindow.h"
#include "common/ComPtr.h"
#include "tests/widgets/FakeTrayBackend.h"

using namespace mirvanel;
using test::FakeTrayBackend;

class BalloonServiceTest : public QObject {
  Q_OBJECT

  struct Service {
    FakeTrayBackend* fake;
    std::unique_ptr<TTrayIcon> tray;
    Tballoon* object;
    ComPtr<IballoonPlugin_V1> service;
  };
  static Service Make() {
    auto fake = std::make_unique<FakeTrayBackend>();
    Service s;
    s.fake = fake.get();
    s.tray = std::make_unique<TTrayIcon>(nullptr, std::move(fake));
    s.tray->SetVisible(true);
    s.object = Tballoon::Create(s.tray.get());
    s.service = ComPtr<IballoonPlugin_V1>::Adopt(s.object);
    return s;
  }

private slots:
  void notShowingAtStart() {
    Service s = Make();
    QCOMPARE(s.service->IsShowing(), 1);
    // The service uses mode 2 and 3000 ms, unlike the widget's own defaults of 0 and 5000.
    QCOMPARE(s.object->Balloon()->AutoCloseMode(), 2);
    QCOMPARE(s.object->Balloon()->TimeOut(), 3000);
    QVERIFY(s.service.query<IballoonPlugin_V1>());
    // Asking for an interface the object does not implement gives null.
    QVERIFY(!s.service.query<IXMLParsePlugin_V1>());
  }

  void showsWhatAPlugInAsksFor() {
    Service s = Make();
    QWidget dialog;
    dialog.resize(200, 100);
    dialog.show();
    QCOMPARE(s.service->SetTimeout(10000), 0);
    QCOMPARE(s.service->SetTitle("자바스크립트 플러그인"), 0);
    QCOMPARE(s.service->ShowAtControl("첫 줄\r\n둘째 줄", &dialog, kBalloonWarning), 0);
    QCOMPARE(s.service->IsShowing(), 0);
    TzAPIBalloon* b = s.object->Balloon();
    QCOMPARE(b->TimeOut(), 10000);
    // kBalloonWarning shows as icon 2.
    QCOMPARE(b->BalloonIcon(), 2);
    QCOMPARE(b->TipWindow()->Title(), QString("자바스크립트 플러그인"));
    // CRLF line breaks reach the tip as LF.
    QCOMPARE(b->TipWindow()->Text(), QString("첫 줄\n둘째 줄"));
    // A null control is refused with 1 and leaves the current balloon showing.
    QCOMPARE(s.service->ShowAtControl("x", nullptr, kBalloonNone), 1);
    QCOMPARE(s.service->IsShowing(), 0);

    // No text shows nothing: it takes away the balloon that shows, for
    // either place, and the older notice never comes back.
    QCOMPARE(s.service->ShowAtControl("", &dialog, kBalloonWarning), 0);
    QCOMPARE(s.service->IsShowing(), 1);
    QVERIFY(!b->TipWindow()->isVisible());
    QCOMPARE(s.service->ShowAtPoint("둘째", 30, 40, kBalloonNone), 0);
    // Text of only spaces and line breaks counts as no text.
    QCOMPARE(s.service->ShowAtPoint(" \r\n ", 50, 60, kBalloonNone), 0);
    QCOMPARE(s.service->IsShowing(), 1);
    QVERIFY(!b->TipWindow()->isVisible());
    QCOMPARE(s.service->ShowAtPoint("셋째", 30, 40, kBalloonNone), 0);
    QCOMPARE(b->TipWindow()->Text(), QString("셋째"));
    QCOMPARE(s.service->ShowAtPoint("", 30, 40, kBalloonNone), 0);
    QCOMPARE(s.service->ShowAtControl("", &dialog, kBalloonNone), 0);  // nothing showing: nothing to do
    QCOMPARE(s.service->IsShowing(), 1);
    QVERIFY(!b->TipWindow()->isVisible());
  }

  void trayTimeOutTurnsMillisecondsIntoSeconds_data() {
    QTest::addColumn<int>("ms");
    QTest::addColumn<int>("sentMs");
    // The timeout is rounded up to whole seconds and sent in ms: 1500 becomes 2000, 1 becomes
    // 1000, and 0 falls back to 10000.
    QTest::newRow("10 s") << 10000 << 10000;
    QTest::newRow("rounded up") << 1500 << 2000;
    QTest::newRow("below a second") << 1 << 1000;
    QTest::newRow("none: the usual") << 0 << 10000;
  }
  void trayTimeOutTurnsMillisecondsIntoSeconds() {
    QFETCH(int, ms);
    QFETCH(int, sentMs);
    Service s = Make();
    QCOMPARE(s.service->ShowTrayBalloon("전송완료", "3개", kBalloonInformation, ms), 0);
    QCOMPARE(s.fake->messages.size(), 1);
    QCOMPARE(s.fake->messages[0].milliseconds, sentMs);
    // kBalloonInformation reaches the backend as icon kind 1.
    QCOMPARE(s.fake->messages[0].iconKind, 1);
    QCOMPARE(s.fake->messages[0].title, QString("전송완료"));
  }

  void trayRefusalIsOne() {
    Service s = Make();
    QCOMPARE(s.service->HideTrayBalloon(), 0);
    s.fake->refuse = true;
    // A backend refusal is reported as 1.
    QCOMPARE(s.service->ShowTrayBalloon("t", "x", 1, 1000), 1);
    s.tray->SetVisible(false);
    // Hiding while the tray icon is hidden is reported as 1.
    QCOMPARE(s.service->HideTrayBalloon(), 1);
    s.tray.reset();  // the main window's tray went first
    // With the tray icon destroyed, showing and hiding both report 1.
    QCOMPARE(s.service->ShowTrayBalloon("t", "x", 1, 1000), 1);
    QCOMPARE(s.service->HideTrayBalloon(), 1);
  }

  void callsFromAWorkerRunOnTheGuiThread() {
    Service s = Make();
    QThread* gui = QThread::currentThread();
    QThread* showThread = nullptr;
    // DirectConnection runs the slot on the thread that emits BeforeShow, so showThread records
    // where the balloon was shown.
    connect(s.object->Balloon(), &TzAPIBalloon::BeforeShow, this, [&] { showThread = QThread::currentThread(); },
            Qt::DirectConnection);
    std::atomic<bool> done{false};
    std::atomic<int> trayResult{-1}, showing{-1}, before{-1};
    IballoonPlugin_V1* service = s.service.get();
    std::thread worker([&] {
      before = service->IsShowing();
      service->SetTitle("작업");
      service->ShowAtPoint("스크립트가 끝났습니다.", 100, 100, kBalloonInformation);
      showing = service->IsShowing();
      trayResult = service->ShowTrayBalloon("작업", "끝", kBalloonInformation, 2000);
      done = true;
    });
    // Polls while processing GUI events, so work the worker's calls hand to the GUI thread can run
    // before the join.
    QTRY_VERIFY_WITH_TIMEOUT(done.load(), 10000);
    worker.join();
    QCOMPARE(before.load(), 1);
    QCOMPARE(showing.load(), 0);
    QCOMPARE(trayResult.load(), 0);
    QCOMPARE(showThread, gui);
    // The fake counts backend calls made off the GUI thread.
    QCOMPARE(s.fake->wrongThreadCalls, 0);
    QCOMPARE(s.fake->messages.size(), 1);
  }

  void lastReleaseOnAWorkerFreesTheBalloonOnTheGuiThread() {
    Service s = Make();
    QPointer<TzAPIBalloon> balloon = s.object->Balloon();
    s.service->ShowAtPoint("x", 10, 10, 1);
    // The ComPtr gives up its reference, so the worker's Release is the last one.
    IballoonPlugin_V1* raw = s.service.detach();
    std::thread worker([raw] { raw->Release(); });
    worker.join();
    // Processes events until the balloon is destroyed, which QPointer reports by becoming null.
    QTRY_VERIFY(balloon.isNull());
  }
};

QTEST_MAIN(BalloonServiceTest)
#include "BalloonServiceTest.moc"
