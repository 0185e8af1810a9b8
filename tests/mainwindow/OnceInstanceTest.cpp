// One copy per user session: the argument text rules, and a real second start
// of the program handing its text to the copy that runs (this test).
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "client/main/TOnceInstance.h"

using mirvanel::TOnceInstance;

class OnceInstanceTest : public QObject {
  Q_OBJECT
private slots:
  // Gives each row its own runtime folder, readable only by its owner, and points XDG_RUNTIME_DIR
  // at it, so every row starts with no socket and no lock. Reassigning runtime_ removes the
  // previous row's folder.
  void init() {
    runtime_ = std::make_unique<QTemporaryDir>();
    QFile::setPermissions(runtime_->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_->path()));
  }

  // Each kept argument is followed by one space, with bytes and length kept as given. A first
  // argument ending in .exe, in any letter case, is dropped. The rows with such a name last, or
  // with "exe" in a name after a dot, expect no text at all.
  void argumentText_data() {
    QTest::addColumn<QList<QByteArray>>("arguments");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("none") << QList<QByteArray>{} << QByteArray();
    QTest::newRow("one path with blanks") << QList<QByteArray>{"/tmp/내 알맹이.mirvanel"}
                                          << QByteArray("/tmp/내 알맹이.mirvanel ");
    QTest::newRow("two plain") << QList<QByteArray>{"a", "b"} << QByteArray("a b ");
    QTest::newRow("program first") << QList<QByteArray>{"C:\\x\\Mirvanel.ExE", "/s.mirvanel"}
                                   << QByteArray("/s.mirvanel ");
    QTest::newRow("program last") << QList<QByteArray>{"/s.mirvanel", "run.EXE"} << QByteArray();
    QTest::newRow("exe inside a name") << QList<QByteArray>{"/s.mirvanel", "my.executable"} << QByteArray();
    QTest::newRow("long, not cut") << QList<QByteArray>{QByteArray(600, 'x')} << QByteArray(600, 'x') + ' ';
    QTest::newRow("bytes kept") << QList<QByteArray>{QByteArray("\xff\xfe.mirvanel")}
                                << QByteArray("\xff\xfe.mirvanel ");
  }
  void argumentText() {
    QFETCH(QList<QByteArray>, arguments);
    QFETCH(QByteArray, text);
    QCOMPARE(TOnceInstance::ArgumentText(arguments), text);
  }

  void trimmed() {
    // Blanks, tabs and CR/LF are cut from both ends. Blanks inside the path stay.
    QCOMPARE(TOnceInstance::Trimmed(" \t/a b.mirvanel \r\n"), QByteArray("/a b.mirvanel"));
    // A control byte between spaces is cut as well, leaving nothing.
    QCOMPARE(TOnceInstance::Trimmed(" \x01 "), QByteArray());
  }

  void secondStartHandsOver_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("received");
    QTest::newRow("seed path with blanks") << QStringList{"/tmp/my seed file.mirvanel"}
                                           << QByteArray("/tmp/my seed file.mirvanel ");
    QTest::newRow("program then seed") << QStringList{"setup.exe", "/s.mirvanel"} << QByteArray("/s.mirvanel ");
    QTest::newRow("no argument: raise only") << QStringList{} << QByteArray();
  }
  // The running copy is this test's TOnceInstance. MIRVANEL_PROGRAM is started as a real second
  // copy with the same runtime folder. It must hand over its argument text and exit with code 0,
  // and the signal must arrive exactly once. With no arguments it still arrives, carrying empty
  // text.
  void secondStartHandsOver() {
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, received);
    TOnceInstance first({});
    QCOMPARE(first.role(), TOnceInstance::Role::First);
    QSignalSpy spy(&first, &TOnceInstance::ArgumentReceived);

    // The second start gets homes of its own: it must leave them untouched.
    QTemporaryDir home;
    QProcess second;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_RUNTIME_DIR", runtime_->path());
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.path() + "/config");
    env.insert("XDG_DATA_HOME", home.path() + "/data");
    second.setProcessEnvironment(env);
    second.start(MIRVANEL_PROGRAM, arguments);
    QVERIFY(second.waitForStarted());
    // Allows up to 20 s for the program to start up and exit.
    QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 20000);
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    QTRY_COMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toByteArray(), received);
    // The home folders of the second copy must stay empty.
    QCOMPARE(QDir(home.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{});
  }

  void staleSocketOfACrashedCopyDoesNotBlock() {
    // What a crashed copy leaves: a socket file nobody listens on, and no lock.
    const QByteArray path = QFile::encodeName(runtime_->path() + "/mirvanel.socket");
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies at most one byte less than sun_path, so the zero-filled address always ends with a
    // terminator.
    std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
    QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    QVERIFY(QFile::exists(path));

    TOnceInstance first({});
    QCOMPARE(first.role(), TOnceInstance::Role::First);
    QSignalSpy spy(&first, &TOnceInstance::ArgumentReceived);
    QProcess second;
    // QProcess passes on this process's environment, including the XDG_RUNTIME_DIR set in init.
    second.start(MIRVANEL_PROGRAM, {"x"});
    QTRY_COMPARE_WITH_TIMEOUT(second.state(), QProcess::NotRunning, 20000);
    QCOMPARE(second.exitCode(), 0);
    QTRY_COMPARE(spy.count(), 1);
  }

  void lockIsReleasedWithTheCopy() {
    { TOnceInstance first({}); }
    TOnceInstance again({});
    QCOMPARE(again.role(), TOnceInstance::Role::First);
  }

private:
  std::unique_ptr<QTemporaryDir> runtime_;
};

// No widgets are used here, so no GUI application is created.
QTEST_GUILESS_MAIN(OnceInstanceTest)
#include "OnceInstanceTest.moc"
