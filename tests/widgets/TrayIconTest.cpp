/*
 * Drives TTrayIcon through a fake backend that records the tips, balloon messages, hide calls and
 * visibility it receives, and can fake clicks or refuse balloons. MakeTray hands the fake to the
 * icon and keeps a raw pointer for inspection. Tips and balloons reach the backend only while the
 * icon is shown, so most tests show it first. One test uses the real backend instead.
 */
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include "client/widgets/TTrayIcon.h"
#include "tests/widgets/FakeTrayBackend.h"

using namespace mirvanel;
using test::FakeTrayBackend;

class TrayIconTest : public QObject {
  Q_OBJECT

  struct Tray {
    // Not owned: it points into the backend that icon owns, so it is valid only while icon lives.
    FakeTrayBackend* fake;
    std::unique_ptr<TTrayIcon> icon;
  };
  static Tray MakeTray(QObject* owner = nullptr) {
    auto fake = std::make_unique<FakeTrayBackend>();
    FakeTrayBackend* raw = fake.get();
    // The raw pointer is taken before the move, because fake is empty afterwards.
    return {raw, std::make_unique<TTrayIcon>(owner, std::move(fake))};
  }

private slots:
  // The tip is the text before the first bar, cut to 127 characters, where a surrogate pair counts
  // as one character. For example, 126 x plus two emoji is 128 characters, so one emoji survives,
  // making 128 UTF-16 units.
  void tipIsTheShortPartOfTheHintCutToItsLimit_data() {
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("tip");
    QTest::newRow("200 characters") << QString(200, 'x') << QString(127, 'x');
    QTest::newRow("short part") << "a|b" << "a";
    QTest::newRow("no long part") << "plain" << "plain";
    QTest::newRow("Korean") << QString(130, QChar(0xD55C)) << QString(127, QChar(0xD55C));
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");  // two UTF-16 units
    QTest::newRow("emoji across the limit") << QString(126, 'x') + emoji + emoji << QString(126, 'x') + emoji;
    QTest::newRow("long before the bar") << QString(150, 'y') + "|tail" << QString(127, 'y');
  }
  void tipIsTheShortPartOfTheHintCutToItsLimit() {
    QFETCH(QString, hint);
    QFETCH(QString, tip);
    Tray t = MakeTray();
    t.icon->SetVisible(true);
    t.icon->SetHint(hint);
    QCOMPARE(t.fake->tips.last(), tip);
    // Hint() still returns the whole hint, bar and long part included; only the cut tip goes to
    // the backend.
    QCOMPARE(t.icon->Hint(), hint);
  }

  void sameHintTwiceSendsNothing() {
    Tray t = MakeTray();
    t.icon->SetVisible(true);
    // Counted after the show, because the show itself may send a tip.
    const qsizetype before = t.fake->tips.size();
    t.icon->SetHint("mirvanel|전송중");
    t.icon->SetHint("mirvanel|전송중");
    QCOMPARE(t.fake->tips.size(), before + 1);
  }

  // The hint current at each show is the one sent; a change made while hidden reaches the backend
  // only then.
  void hintChangedWhileHiddenIsUsedAtTheNextShow() {
    Tray t = MakeTray();
    t.icon->SetHint("first|long");
    QVERIFY(t.fake->tips.isEmpty());
    QVERIFY(!t.fake->visible);
    t.icon->SetVisible(true);
    QCOMPARE(t.fake->tips, QStringList{"first"});
    t.icon->SetVisible(false);
    t.icon->SetHint("second|long");
    QCOMPARE(t.fake->tips.size(), 1);
    t.icon->SetVisible(true);
    QCOMPARE(t.fake->tips.last(), QString("second"));
    QVERIFY(t.fake->visible);
  }

  // The title is cut to 63 characters and the text to 255, and the timeout given in seconds is
  // sent in milliseconds: 5 becomes 5000.
  void balloonLimitsCountCharacters() {
    Tray t = MakeTray();
    t.icon->SetVisible(true);
    const QString title(80, QChar(0xC804));  // 전
    const QString text(300, QChar(0xC1A1));  // 송
    QVERIFY(t.icon->ShowBalloon(title, text, 5, 2));
    QCOMPARE(t.fake->messages.size(), 1);
    const auto& m = t.fake->messages.first();
    QCOMPARE(m.title, QString(63, QChar(0xC804)));
    QCOMPARE(m.text, QString(255, QChar(0xC1A1)));
    QCOMPARE(m.milliseconds, 5000);
    QCOMPARE(m.iconKind, 2);
    QCOMPARE(t.fake->hides, 1);  // a show hides the earlier balloon first
  }

  void balloonIconKinds_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("sent");
    // Kinds 0 to 3 pass through unchanged; any other value, negative included, is sent as 0.
    for (int k = 0; k <= 3; ++k) QTest::addRow("kind %d", k) << k << k;
    QTest::newRow("out of range") << 7 << 0;
    QTest::newRow("negative") << -1 << 0;
  }
  void balloonIconKinds() {
    QFETCH(int, kind);
    QFETCH(int, sent);
    Tray t = MakeTray();
    t.icon->SetVisible(true);
    QVERIFY(t.icon->ShowBalloon("t", "x", 1, kind));
    QCOMPARE(t.fake->messages.last().iconKind, sent);
  }

  void balloonRefusedWithoutAShownIcon() {
    Tray t = MakeTray();
    QVERIFY(!t.icon->ShowBalloon("t", "x", 1, 1));  // hidden
    QVERIFY(!t.icon->HideBalloon());
    t.icon->SetVisible(true);
    // A backend that refuses or has no notification area also makes ShowBalloon return false, and
    // nothing is recorded.
    t.fake->refuse = true;
    QVERIFY(!t.icon->ShowBalloon("t", "x", 1, 1));
    t.fake->refuse = false;
    t.fake->available = false;
    QVERIFY(!t.icon->ShowBalloon("t", "x", 1, 1));
    QVERIFY(t.fake->messages.isEmpty());
  }

  void balloonTimesOutOnce() {
    Tray t = MakeTray();
    t.icon->SetVisible(true);
    QSignalSpy timeout(t.icon.get(), &TTrayIcon::OnBalloonHintTimeout);
    QVERIFY(t.icon->ShowBalloon("t", "x", 1, 1));
    // The balloon lasts one second; the short extra wait gives a second, wrong timeout a chance to
    // arrive.
    QVERIFY(timeout.wait(5000));
    QTest::qWait(50);
    QCOMPARE(timeout.size(), 1);
  }

  void balloonClickEndsItsTimeOut() {
    Tray t = MakeTray();
    t.icon->SetVisible(true);
    QSignalSpy click(t.icon.get(), &TTrayIcon::OnBalloonHintClick);
    QSignalSpy timeout(t.icon.get(), &TTrayIcon::OnBalloonHintTimeout);
    QVERIFY(t.icon->ShowBalloon("t", "x", 1, 1));
    t.fake->ClickMessage();
    QCOMPARE(click.size(), 1);
    // 1300 ms is past the one-second timeout, so a timer left running would have fired by now.
    QTest::qWait(1300);
    QCOMPARE(timeout.size(), 0);
  }

  void clickRestoresAndRaisesTheMainWindow() {
    QWidget window;
    Tray t = MakeTray(&window);
    window.showMinimized();
    QVERIFY(window.isMinimized());
    t.fake->Click();
    QVERIFY(!window.isMinimized());
    window.hide();
    t.fake->Click();
    QVERIFY(window.isVisible());
    t.icon.reset();  // owned here before the window goes
  }

  void withoutANotificationAreaNothingIsShown() {
    // The real backend: the test's offscreen desktop has no notification area.
    TTrayIcon icon;
    icon.SetHint("mirvanel");
    icon.SetVisible(true);
    // Visible() reports what was asked, even though the system has nowhere to show the icon.
    QVERIFY(icon.Visible());
    QVERIFY(!icon.ShowBalloon("t", "x", 1, 1));
    QVERIFY(!icon.HideBalloon());
  }

  void hiddenOnDestruction() {
    Tray t = MakeTray();
    bool shown = false;
    // The fake writes its visibility into shown, which outlives the icon and so records what the
    // destructor did.
    t.fake->visibleSink = &shown;
    t.icon->SetVisible(true);
    QVERIFY(shown);
    t.icon.reset();
    QVERIFY(!shown);
  }
};

QTEST_MAIN(TrayIconTest)
#include "TrayIconTest.moc"
