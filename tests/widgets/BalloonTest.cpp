/*
 * Tests the TzAPIBalloon widget and its TzBalloonWindow tip: default values, the close timer for
 * each auto-close mode, blank and long text, placement at a point or a control, closing on click
 * or user activity, and destruction while shown. Pictures of the tip are saved as artifacts.
 * CloseTimer finds the balloon's timer by object name. ArmNow ends mode 1's 2000 ms delay at once,
 * so the activity tests do not wait.
 */
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "client/widgets/TzAPIBalloon.h"
#include "client/widgets/TzBalloonWindow.h"
#include "tests/support/WidgetArtifacts.h"

using namespace mirvanel;

namespace {

// Depends on the child timer keeping the object name "closeTimer"; findChild returns null
// otherwise.
QTimer* CloseTimer(TzAPIBalloon& b) { return b.findChild<QTimer*>("closeTimer"); }

// Mode 1 waits 2000 ms before it watches; tests let that time pass at once.
void ArmNow(TzAPIBalloon& b) {
  QTimer* t = CloseTimer(b);
  QCOMPARE(t->interval(), 2000);
  QVERIFY(t->isActive());
  // Restarting with interval 0 fires it on the next event loop pass, and QTRY waits until it has
  // fired and stopped.
  t->start(0);
  QTRY_VERIFY(!t->isActive());
}

}  // namespace

class BalloonTest : public QObject {
  Q_OBJECT

private slots:
  void startValues() {
    TzAPIBalloon b;
    QCOMPARE(b.AutoCloseMode(), 0);
    QCOMPARE(b.BalloonIcon(), 1);
    QCOMPARE(b.TimeOut(), 5000);
    QCOMPARE(b.MaxTipWidth(), -1);
    QCOMPARE(b.Title(), QString::fromUtf8("미르바넬(mirvanel)"));
    QCOMPARE(b.Font().pointSize(), 8);
    QVERIFY(!b.Showing());
  }

  void closeTimerByMode_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("timeOut");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("interval");  // -1: no timer
    QTest::newRow("mode 0 never times out") << 0 << 100 << "t" << "x" << -1;
    QTest::newRow("mode 1 arms after 2000") << 1 << 100 << "t" << "x" << 2000;
    // Mode 2 raises 300 to a 500 ms minimum.
    QTest::newRow("mode 2 at least 500") << 2 << 300 << "t" << "x" << 500;
    QTest::newRow("mode 2 exactly 500") << 2 << 500 << "t" << "x" << 500;
    QTest::newRow("mode 2 as given") << 2 << 3000 << "t" << "x" << 3000;
    // Mode 3 ignores timeOut. A 5-character title and 10-character text, 15 in all, stay at the
    // 2000 floor, while 10 + 20 trimmed characters, or 2 + 28 Korean ones, give 3000.
    QTest::newRow("mode 3 at least 2000") << 3 << 0 << "12345" << "0123456789" << 2000;
    QTest::newRow("mode 3 30 characters") << 3 << 0 << "0123456789" << "  01234567890123456789\n" << 3000;
    QTest::newRow("mode 3 Korean") << 3 << 0 << "알림" << QString(28, QChar(0xD55C)) << 3000;
  }
  void closeTimerByMode() {
    QFETCH(int, mode);
    QFETCH(int, timeOut);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(int, interval);
    TzAPIBalloon b;
    b.SetAutoCloseMode(mode);
    b.SetTimeOut(timeOut);
    b.SetTitle(title);
    b.SetPrompt({text});
    b.ShowAtPoint(100, 100);
    QVERIFY(b.Showing());
    QCOMPARE(CloseTimer(b)->isActive(), interval >= 0);
    if (interval >= 0) QCOMPARE(CloseTimer(b)->interval(), interval);
  }

  void shortTimeOutClosesAfterTheMinimum() {
    TzAPIBalloon b;
    b.SetAutoCloseMode(2);
    b.SetTimeOut(300);
    b.SetPrompt({"x"});
    QSignalSpy closed(&b, &TzAPIBalloon::AfterClose);
    QElapsedTimer clock;
    clock.start();
    b.ShowAtPoint(50, 50);
    QVERIFY(closed.wait(5000));
    // 470 rather than 500 allows for timer slack.
    QVERIFY2(clock.elapsed() >= 470, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(!b.Showing());
    QVERIFY(!b.TipWindow()->isVisible());
  }

  void showingAgainMovesItWithTheNewText() {
    TzAPIBalloon b;
    QSignalSpy closed(&b, &TzAPIBalloon::AfterClose);
    b.SetPrompt({"first"});
    b.ShowAtPoint(100, 100);
    const QRect first = b.TipWindow()->geometry();
    b.SetPrompt({"second notice"});
    b.ShowAtPoint(400, 300);
    QVERIFY(b.Showing());
    // Showing again closes the shown balloon once before it reappears at the new point.
    QCOMPARE(closed.size(), 1);
    QCOMPARE(b.TipWindow()->Target(), QPoint(400, 300));
    QVERIFY(b.TipWindow()->geometry() != first);
    QCOMPARE(b.TipWindow()->Text(), QString("second notice"));
    QVERIFY(b.TipWindow()->geometry().contains(QPoint(400, 300)));

    // Without text it only takes the shown one away.
    QSignalSpy before(&b, &TzAPIBalloon::BeforeShow);
    b.ClearPrompt();
    b.ShowAtPoint(200, 200);
    QVERIFY(!b.Showing());
    QVERIFY(!b.TipWindow()->isVisible());
    QCOMPARE(closed.size(), 2);
    // With no text, nothing is shown, so BeforeShow never fires.
    QCOMPARE(before.size(), 0);
    QVERIFY(!CloseTimer(b)->isActive());
  }

  void titleAndPromptSettersIgnoreBlanks() {
    TzAPIBalloon b;
    b.SetTitle("제목");
    b.SetTitle("");
    QCOMPARE(b.Title(), QString("제목"));
    b.SetPrompt({"old"});
    b.SetPrompt({"  ", "\r\n"});
    // A list that is all blanks is ignored as a whole, and the old prompt stays.
    QCOMPARE(b.Prompt(), QStringList{"old"});
  }

  void textIsTrimmedAndCutTo256Characters() {
    TzAPIBalloon b;
    b.SetPrompt({"   " + QString(300, QChar(0xAC00))});
    b.ShowAtPoint(10, 10);
    // Leading spaces are trimmed first, then the text is cut to 256 characters.
    QCOMPARE(b.TipWindow()->Text(), QString(256, QChar(0xAC00)));
    b.SetPrompt({"  line one", "line two  "});
    b.ShowAtPoint(10, 10);
    // Each line is trimmed, and lines are joined with LF.
    QCOMPARE(b.TipWindow()->Text(), QString("line one\nline two"));
  }

  void pointsAtTheCentreOfAControlAndSurvivesIt() {
    auto* dialog = new QDialog;
    auto* edit = new QLineEdit(dialog);
    edit->setGeometry(20, 30, 100, 20);
    dialog->resize(200, 100);
    dialog->move(50, 60);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    TzAPIBalloon b;
    b.SetAutoCloseMode(2);
    b.SetTimeOut(600);
    b.SetPrompt({"이름을 입력하세요"});
    QSignalSpy before(&b, &TzAPIBalloon::BeforeShow);
    QSignalSpy after(&b, &TzAPIBalloon::AfterShow);
    b.ShowAtControl(edit);
    // The centre of the 100 by 20 edit is (50, 10) in its own coordinates, mapped to global.
    QCOMPARE(b.TipWindow()->Target(), edit->mapToGlobal(QPoint(50, 10)));
    QCOMPARE(before.size(), 1);
    QCOMPARE(after.size(), 1);
    delete dialog;  // a plug-in's dialog closing at once
    // The balloon outlives the control it pointed at, and the 600 ms mode 2 timer still closes it.
    QVERIFY(b.Showing());
    QSignalSpy closed(&b, &TzAPIBalloon::AfterClose);
    QVERIFY(closed.wait(5000));

    // A null control shows nothing and fires no BeforeShow.
    b.ShowAtControl(nullptr);
    QCOMPARE(before.size(), 1);
    QVERIFY(!b.Showing());
  }

  void clickClosesAndReports() {
    TzAPIBalloon b;
    b.SetPrompt({"x"});
    QSignalSpy click(&b, &TzAPIBalloon::OnClick);
    QSignalSpy closed(&b, &TzAPIBalloon::AfterClose);
    b.ShowAtPoint(200, 200);
    // A left click on the tip reports OnClick and closes the balloon.
    QTest::mouseClick(b.TipWindow(), Qt::LeftButton, {}, QPoint(10, 20));
    QCOMPARE(click.size(), 1);
    QCOMPARE(closed.size(), 1);
    QVERIFY(!b.Showing());
  }

  void activityClosesModeOneOnlyAfterArming_data() {
    QTest::addColumn<QString>("activity");
    for (const char* a : {"key", "mouse move", "button", "wheel", "focus"}) QTest::newRow(a) << QString(a);
  }
  void activityClosesModeOneOnlyAfterArming() {
    QFETCH(QString, activity);
    QWidget other;
    auto* field1 = new QLineEdit(&other);
    auto* field2 = new QLineEdit(&other);
    auto* layout = new QVBoxLayout(&other);
    layout->addWidget(field1);
    layout->addWidget(field2);
    other.show();
    other.activateWindow();
    field1->setFocus();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    int moves = 0;
    // moves grows on each call, so every move lands on a new position and counts as movement.
    auto act = [&] {
      if (activity == "key") QTest::keyClick(field1, Qt::Key_A);
      else if (activity == "mouse move") QTest::mouseMove(field1, QPoint(5 + ++moves, 5));
      else if (activity == "button") QTest::mouseClick(field1, Qt::RightButton);
      else if (activity == "wheel") {
        // One notch of vertical wheel sent straight to the field.
        QWheelEvent wheel(QPointF(5, 5), field1->mapToGlobal(QPointF(5, 5)), {}, QPoint(0, 120), Qt::NoButton, {},
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(field1, &wheel);
      } else {
        (field1->hasFocus() ? field2 : field1)->setFocus();
      }
    };
    TzAPIBalloon b;
    b.SetAutoCloseMode(1);
    b.SetPrompt({"x"});
    b.ShowAtPoint(300, 300);
    // Activity before arming leaves the balloon showing.
    act();
    QVERIFY(b.Showing());
    ArmNow(b);
    // A held key repeating is no new activity.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b", true);
    QApplication::sendEvent(field1, &repeat);
    QVERIFY(b.Showing());
    act();
    QVERIFY(!b.Showing());
  }

  void activityWatchBelongsToItsOwnBalloon() {
    QWidget other;
    other.show();
    TzAPIBalloon keep;  // made last: the one a global watch would have acted on
    auto armed = std::make_unique<TzAPIBalloon>();
    armed->SetAutoCloseMode(1);
    armed->SetPrompt({"armed"});
    armed->ShowAtPoint(100, 100);
    keep.SetPrompt({"keep"});
    keep.ShowAtPoint(300, 300);
    ArmNow(*armed);
    QTest::keyClick(&other, Qt::Key_A);
    // Only the armed balloon reacts; keep has mode 0, so activity must not close it.
    QVERIFY(!armed->Showing());
    QVERIFY(keep.Showing());

    armed->ShowAtPoint(100, 100);
    ArmNow(*armed);
    armed.reset();  // its watch must go with it
    QTest::keyClick(&other, Qt::Key_A);
    QTest::mouseMove(&other, QPoint(3, 3));
    QVERIFY(keep.Showing());
  }

  void destroyedWhileShownSaysNothing() {
    auto b = std::make_unique<TzAPIBalloon>();
    b->SetPrompt({"x"});
    b->ShowAtPoint(10, 10);
    QSignalSpy closed(b.get(), &TzAPIBalloon::AfterClose);
    b.reset();
    // Destruction closes the tip without emitting AfterClose.
    QCOMPARE(closed.size(), 0);
  }

  void pictures() {
    TzAPIBalloon b;
    b.SetTitle("업로드 완료");
    b.SetPrompt({"사진 모음.zip 파일을 블로그에 올렸습니다.", "전송 3개, 에러 0개"});
    b.ShowAtPoint(120, 80);
    // The two-line prompt must give the tip real width before the picture is saved.
    QVERIFY(b.TipWindow()->width() > 100);
    test::SaveWidgetPicture(b.TipWindow(), "balloon");
    b.SetBalloonIcon(3);
    b.SetMaxTipWidth(160);
    b.SetTitle("에러");
    b.SetPrompt({"연결할 수 없습니다. 네트워크 상태를 확인한 뒤 다시 시도하세요."});
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QPoint corner = screen.bottomRight() - QPoint(10, 10);
    // A target near the bottom right corner puts the tip above the point, with its bottom edge on
    // the target's y and the whole tip on screen.
    b.ShowAtPoint(corner.x(), corner.y());  // above the point, inside the screen
    const QRect g = b.TipWindow()->geometry();
    QVERIFY(screen.contains(g));
    QCOMPARE(g.bottom(), corner.y());
    test::SaveWidgetPicture(b.TipWindow(), "balloon_error_wrapped");
  }
};

QTEST_MAIN(BalloonTest)
#include "BalloonTest.moc"
