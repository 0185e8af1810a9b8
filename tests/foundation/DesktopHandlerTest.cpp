// The desktop's handler through the event loop: what its end reports, that
// the loop keeps running meanwhile, and that nothing stays behind whoever
// goes first. xdg-open is the test's own fake, first on PATH.
#include <QCoreApplication>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <QtTest>

#include <vector>

#include "platform/qt/DesktopHandler.h"
#include "tests/foundation/WithoutPidfd.h"
#include "tests/support/FakeXdgOpen.h"

using namespace mirvanel;

Q_DECLARE_METATYPE(mirvanel::OpenFailure)

namespace {

// Set in the run of this program that cannot have pidfds.
constexpr char kWithoutPidfds[] = "MIRVANEL_TEST_WITHOUT_PIDFDS";

}  // namespace

class DesktopHandlerTest : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() {
    if (qEnvironmentVariableIsSet(kWithoutPidfds)) QVERIFY2(test::BlockPidfdOpen(), "cannot block pidfd_open");
  }

  void itsEndIsReportedOnce_data() {
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<bool>("held");  // the handler runs in the foreground until released
    QTest::addColumn<OpenFailure>("failure");
    QTest::newRow("opened") << 0 << false << OpenFailure::kNone;
    QTest::newRow("no handler for the type") << 3 << false << OpenFailure::kNoHandler;
    QTest::newRow("no such file") << 2 << false << OpenFailure::kNoFile;
    QTest::newRow("not readable") << 5 << false << OpenFailure::kNoAccess;
    QTest::newRow("target refused") << 1 << false << OpenFailure::kNoHandler;
    QTest::newRow("handler ends badly later") << 4 << true << OpenFailure::kNone;
    QTest::newRow("no xdg-open") << test::FakeXdgOpen::kMissing << false << OpenFailure::kNoTool;
  }
  void itsEndIsReportedOnce() {
    QFETCH(int, exitCode);
    QFETCH(bool, held);
    QFETCH(OpenFailure, failure);
    test::FakeXdgOpen fake(exitCode, held);
    std::vector<OpenFailure> reports;
    QPointer<DesktopHandler> handler = DesktopHandler::Open("/films/a b.avi");
    connect(handler, &DesktopHandler::ended, this, [&](OpenFailure f) { reports.push_back(f); });
    QVERIFY(reports.empty());  // never before the caller could listen
    if (held) {
      QTRY_VERIFY(fake.Started());
      bool fired = false;
      QTimer::singleShot(1, this, [&] { fired = true; });
      QTRY_VERIFY(fired);
      QVERIFY(reports.empty());
      QVERIFY(fake.Release());
    }
    QTRY_COMPARE(reports.size(), 1u);
    QCOMPARE(reports[0], failure);
    QTRY_VERIFY(!handler);
    if (exitCode == test::FakeXdgOpen::kMissing) {
      QVERIFY(!fake.Started());
    } else {
      QCOMPARE(fake.Opened(), std::string("/films/a b.avi"));
      QVERIFY(fake.Reaped());
    }
  }

  // A window that started it closes first: it hears nothing, and xdg-open is
  // reaped once it ends.
  void aReceiverThatWentFirstHearsNothing() {
    test::FakeXdgOpen fake(3, true);
    auto* receiver = new QObject;
    int heard = 0;
    QPointer<DesktopHandler> handler = DesktopHandler::Open("x");
    connect(handler, &DesktopHandler::ended, receiver, [&] { ++heard; });
    QTRY_VERIFY(fake.Started());
    delete receiver;
    QVERIFY(fake.Release());
    QTRY_VERIFY(fake.Reaped());
    QTRY_VERIFY(!handler);
    QCOMPARE(heard, 0);
  }

  // The handler object goes while xdg-open runs (the program closing): xdg-open
  // is not ended with it and does not stay a zombie.
  void aHandlerObjectThatGoesFirstLeavesNothingBehind() {
    test::FakeXdgOpen fake(0, true);
    DesktopHandler* handler = DesktopHandler::Open("x");
    QTRY_VERIFY(fake.Started());
    delete handler;
    QVERIFY(fake.Release());
    QTRY_VERIFY(fake.Reaped());
  }

  // Where the kernel gives no pidfd every case above holds all the same: they
  // run again in a copy of this program that cannot have one.
  void withoutPidfdsAllTheSame() {
    if (qEnvironmentVariableIsSet(kWithoutPidfds)) QSKIP("this is that copy");
    if (!test::CanBlockPidfdOpen()) QSKIP("this system lets no process filter its system calls");
    QProcess copy;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(kWithoutPidfds, "1");
    copy.setProcessEnvironment(environment);
    copy.setProcessChannelMode(QProcess::MergedChannels);
    copy.start(QCoreApplication::applicationFilePath(), {"itsEndIsReportedOnce", "aReceiverThatWentFirstHearsNothing",
                                                          "aHandlerObjectThatGoesFirstLeavesNothingBehind"});
    const bool ended = copy.waitForFinished(60000);
    if (!ended) {
      copy.kill();
      copy.waitForFinished();
    }
    QVERIFY2(ended && copy.exitStatus() == QProcess::NormalExit && copy.exitCode() == 0, copy.readAll().constData());
  }
};

QTEST_GUILESS_MAIN(DesktopHandlerTest)

#include "DesktopHandlerTest.moc"
