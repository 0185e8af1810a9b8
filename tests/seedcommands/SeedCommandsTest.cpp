// The main window's seed commands against real seed files and the in-process
// test blog: opening from a file, a web address and the recent list, the
// information shown (or not) on opening, failures that leave everything as it
// was, and a silent web server that never holds up the window.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "client/dialogs/MessageBoxes.h"
#include "client/dialogs/Tfrmseedinfo.h"
#include "client/main/Tfrmmain.h"
#include "common/SeedFormat.h"
#include "engine/TSimpleConfig.h"
#include "platform/Folders.h"
#include "tests/seedcommands/SeedTestSupport.h"
#include "tests/support/WindowTestHome.h"
#include "tests/support/WidgetArtifacts.h"
#include "tools/testblog/TestBlog.h"

using mirvanel::MessageBoxes;
using mirvanel::Tfrmmain;
using mirvanel::TSimpleConfig;

namespace {

struct Box {
  MessageBoxes::Kind kind;
  QString text;
};

// A seed of one small file; the part address is never fetched here.
QByteArray SeedBytes(const std::string& site, const std::string& description) {
  mirvanel::SeedImage image(site, description, 1);
  mirvanel::SeedEntry e;
  e.name = "노래.mp3";
  e.size = 5;
  e.partCount = 1;
  e.parts = {"http://127.0.0.1:9/attachment/1/part"};
  image.AddFile(e);
  return QByteArray::fromStdString(image.Bytes());
}

}  // namespace

class SeedCommandsTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase() { mirvanel::test::UseOwnWindowTestHome(); }
  void init() {
    boxes_.clear();
    MessageBoxes::SetResponder([this](MessageBoxes::Kind kind, const QString& text) {
      boxes_.push_back({kind, text});
      return answer_;
    });
    // Each window loads config.ini, which the window before saved.
    QVERIFY(mirvanel::test::WriteQuietConfig());
    TSimpleConfig& s = TSimpleConfig::Instance();
    s.c_lastseedfile.set("");
    s.c_autoseedinfo = true;
    s.lastdir2.set("");
    QFile::remove(QString::fromStdString(mirvanel::DataFolder()) + "/recent.dat");
  }
  void cleanup() { MessageBoxes::SetResponder(nullptr); }

  // The information dialog comes up on opening only when asked for and only
  // when the seed has something to say.
  void openingShowsTheInformationOnlyWhenThereIsSome_data() {
    QTest::addColumn<QString>("site");
    QTest::addColumn<QString>("description");
    QTest::addColumn<bool>("autoInfo");
    QTest::addColumn<bool>("shown");
    QTest::newRow("neither site nor description") << "" << "" << true << false;
    QTest::newRow("site only") << "http://blog.example/" << "" << true << true;
    QTest::newRow("description only") << "" << "앨범 전곡" << true << true;
    QTest::newRow("both, setting off") << "http://blog.example/" << "앨범 전곡" << false << false;
  }
  void openingShowsTheInformationOnlyWhenThereIsSome() {
    QFETCH(QString, site);
    QFETCH(QString, description);
    QFETCH(bool, autoInfo);
    QFETCH(bool, shown);
    const QByteArray path = WriteSeed("info.mirvanel", SeedBytes(site.toStdString(), description.toStdString()));
    Tfrmmain window;
    TSimpleConfig::Instance().c_autoseedinfo = autoInfo;
    window.show();
    QString shownSite, shownMemo;
    mirvanel::test::ModalAnswerer watcher([&](QWidget* w) {
      auto* info = qobject_cast<mirvanel::Tfrmseedinfo*>(w);
      QVERIFY2(info, w->metaObject()->className());
      shownSite = info->findChild<QLabel*>("Label1")->text();
      shownMemo = info->findChild<QPlainTextEdit*>("Memo1")->toPlainText();
      mirvanel::test::SaveWidgetPicture(info, "seed-information");
      info->accept();
    });
    window.OpenSeed(path);
    QTRY_VERIFY(!window.SeedLoading());
    QTest::qWait(50);
    QCOMPARE(watcher.seen() > 0, shown);
    if (shown) {
      QCOMPARE(shownSite, site);
      QCOMPARE(shownMemo, "\n" + description);
    }
    QCOMPARE(boxes_.size(), 0u);
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(QByteArray::fromStdString(TSimpleConfig::Instance().c_lastseedfile.get()), path);
    QCOMPARE(window.RecentList(), QStringList{QString::fromUtf8(path)});
    window.CloseWithoutQuestions();
  }

  // A seed that cannot be read says why and changes nothing.
  void aFailedSeedChangesNothing() {
    const QByteArray good = WriteSeed("good.mirvanel", SeedBytes("", ""));
    const QByteArray notASeed = WriteSeed("page.mirvanel", "<html>not a seed</html>");
    Tfrmmain window;
    window.OpenSeed(good);
    QTRY_VERIFY(!window.SeedLoading());
    const QStringList recent = window.RecentList();
    window.OpenSeed(dir_.filePath("missing.mirvanel").toUtf8());
    QTRY_COMPARE(boxes_.size(), 1u);
    QCOMPARE(boxes_[0].kind, MessageBoxes::Kind::Error);
    QCOMPARE(boxes_[0].text, QString("파일이 없거나 지원하지 않는 형식입니다."));
    window.OpenSeed(notASeed);
    QTRY_COMPARE(boxes_.size(), 2u);
    QCOMPARE(boxes_[1].text, QString("알맹이파일이 아닙니다."));
    QCOMPARE(window.RecentList(), recent);
    QCOMPARE(QByteArray::fromStdString(TSimpleConfig::Instance().c_lastseedfile.get()), good);
    // Blank arguments open nothing at all.
    window.OpenSeedArgument(" \t\r\n");
    QVERIFY(!window.SeedLoading());
    QCOMPARE(boxes_.size(), 2u);
    window.CloseWithoutQuestions();
  }

  // The recent list through the window: other letter case re-opens in place;
  // the submenu shows shortened captions and opens the entry it stands for;
  // the list survives a restart through recent.dat.
  void recentListInTheWindow() {
    const QByteArray first = WriteSeed("First.mirvanel", SeedBytes("", ""));
    WriteSeed("first.mirvanel", SeedBytes("", ""));  // the same name in other letter case
    const QByteArray longName =
        WriteSeed(QString(60, QChar(0xC54C)) + ".mirvanel", SeedBytes("", ""));
    const QByteArray last = WriteSeed("last.mirvanel", SeedBytes("", ""));
    {
      Tfrmmain window;
      // "마지막 불러온 알맹이 열기" waits for a first seed.
      auto* seeds = window.findChild<QMenu*>("TBSubmenuItem2");
      emit seeds->aboutToShow();
      QVERIFY(!window.Command("TBItem19")->isEnabled());
      for (const QByteArray& p : {first, longName, last}) {
        window.OpenSeed(p);
        QTRY_VERIFY(!window.SeedLoading());
      }
      const QStringList expected{QString::fromUtf8(last), QString::fromUtf8(longName), QString::fromUtf8(first)};
      QCOMPARE(window.RecentList(), expected);
      emit seeds->aboutToShow();
      QVERIFY(window.Command("TBItem19")->isEnabled());
      // The same file named in other letter case: no new entry, no move.
      window.OpenSeed(dir_.filePath("first.mirvanel").toUtf8());
      QTRY_VERIFY(!window.SeedLoading());
      QCOMPARE(boxes_.size(), 0u);
      QCOMPARE(window.RecentList(), expected);

      auto* recent = window.findChild<QMenu*>("TBSubmenuItem5");
      QVERIFY(recent);
      emit recent->aboutToShow();
      const QList<QAction*> items = recent->actions();
      QCOMPARE(items.size(), 3);
      // Shortened only past 50 characters: the first 25, "...", the last 27.
      const auto caption = [](const QString& entry) {
        return entry.size() <= 50 ? entry : entry.left(25) + "..." + entry.right(27);
      };
      for (int i = 0; i < 3; ++i) {
        QCOMPARE(items[i]->text(), caption(expected[i]));
        QCOMPARE(items[i]->data().toInt(), i);
      }
      QCOMPARE(items[1]->text().size(), 25 + 3 + 27);
      items[2]->trigger();
      QTRY_VERIFY(!window.SeedLoading());
      QCOMPARE(QByteArray::fromStdString(TSimpleConfig::Instance().c_lastseedfile.get()), first);
      window.CloseWithoutQuestions();
    }
    QFile saved(QString::fromStdString(mirvanel::DataFolder()) + "/recent.dat");
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), last + "\n" + longName + "\n" + first + "\n");
    Tfrmmain again;
    QCOMPARE(again.RecentList().size(), 3);
    QCOMPARE(again.RecentList().first(), QString::fromUtf8(last));
    again.CloseWithoutQuestions();
  }

  // "알맹이파일 불러오기": the open dialog starts in lastdir2 and remembers the folder.
  void openSeedFileCommand() {
    const QByteArray path = WriteSeed("chosen.mirvanel", SeedBytes("", ""));
    Tfrmmain window;
    window.show();
    QString startFolder, filter;
    mirvanel::test::ModalAnswerer watcher([&](QWidget* w) {
      auto* dialog = qobject_cast<QFileDialog*>(w);
      if (!dialog) {
        auto* box = qobject_cast<QMessageBox*>(w);
        qWarning() << "unexpected" << w->metaObject()->className() << (box ? box->text() : QString());
        if (auto* d = qobject_cast<QDialog*>(w)) d->reject();
        return;
      }
      QCOMPARE(dialog->objectName(), QString("OpenDialog1"));
      startFolder = dialog->directory().absolutePath();
      filter = dialog->nameFilters().join("|");
      mirvanel::test::AnswerFileDialog(dialog, QString::fromUtf8(path));
    });
    TSimpleConfig::Instance().lastdir2.set(dir_.path().toStdString());
    window.Command("TBItem12")->trigger();
    QTRY_VERIFY(!window.SeedLoading());
    QCOMPARE(startFolder, dir_.path());
    QCOMPARE(filter, QString("알맹이파일(*.mirvanel)"));
    QCOMPARE(QByteArray::fromStdString(TSimpleConfig::Instance().c_lastseedfile.get()), path);
    QCOMPARE(QString::fromStdString(TSimpleConfig::Instance().lastdir2.get()), dir_.path());
    window.CloseWithoutQuestions();
  }

  // "알맹이파일 웹주소에서 불러오기": the address typed in is fetched off the
  // window's thread; capitals in the scheme still mean the web.
  void openSeedFromAWebAddress() {
    mirvanel::testblog::TestBlog blog;
    QVERIFY(blog.Start());
    std::string url;
    blog.WithState([&](mirvanel::testblog::BlogState& s) {
      url = blog.StoreMedia(s, "web.mirvanel", SeedBytes("", "").toStdString()).url;
    });
    Tfrmmain window;
    window.show();
    const QString typed = "  HTTP" + QString::fromStdString(url).mid(4) + " ";
    mirvanel::test::ModalAnswerer watcher([&](QWidget* w) {
      QCOMPARE(w->windowTitle(), QString("웹주소"));
      w->findChild<QLineEdit*>()->setText(typed);
      QMetaObject::invokeMethod(w, "accept");
    });
    window.Command("TBItem18")->trigger();
    QTRY_VERIFY(!window.SeedLoading());
    QCOMPARE(boxes_.size(), 0u);
    QCOMPARE(QString::fromStdString(TSimpleConfig::Instance().c_lastseedfile.get()), typed.trimmed());
    bool fetched = false;
    for (const auto& e : blog.Log()) fetched |= e.method == "GET" && e.status == 200;
    QVERIFY(fetched);
    window.CloseWithoutQuestions();
  }

  // A web server that never answers: the window goes on, and closing it
  // aborts the fetch instead of waiting for the client's timeout.
  void aSilentWebServerNeverHoldsUpTheWindow() {
    mirvanel::testblog::TestBlog blog;
    QVERIFY(blog.Start());
    blog.StallNext(1);
    Tfrmmain window;
    window.show();
    window.OpenSeed(QByteArray::fromStdString(blog.Url("/attachment/1/silent.mirvanel")));
    QVERIFY(window.SeedLoading());
    bool ticked = false;
    QTimer::singleShot(100, this, [&] { ticked = true; });
    QTRY_VERIFY(ticked);  // the event loop runs while the seed is awaited
    QVERIFY(window.SeedLoading());
    QVERIFY(QApplication::overrideCursor());
    QCOMPARE(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
    // A second request waits for the first and does not start beside it.
    const QByteArray other = WriteSeed("after.mirvanel", SeedBytes("", ""));
    window.OpenSeed(other);
    QElapsedTimer clock;
    clock.start();
    window.CloseWithoutQuestions();
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    QTest::qWait(100);
    QCOMPARE(boxes_.size(), 0u);  // nothing is shown for a seed of a closed window
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY2(TSimpleConfig::Instance().c_lastseedfile.get().empty(), TSimpleConfig::Instance().c_lastseedfile.get().c_str());
  }

  void demoSeedMissingFromTheProgramFolder() {
    if (QFile::exists(QString::fromStdString(mirvanel::ProgramFolder()) + "/알맹이데모.mirvanel"))
      QSKIP("this test program's folder holds a demo seed");
    Tfrmmain window;
    window.Command("TBItem20")->trigger();
    QCOMPARE(boxes_.size(), 1u);
    QCOMPARE(boxes_[0].text, QString("알맹이데모 파일이 없습니다."));
    window.CloseWithoutQuestions();
  }

private:
  QByteArray WriteSeed(const QString& name, const QByteArray& bytes) {
    const QString path = dir_.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
    f.write(bytes);
    return QFile::encodeName(path);
  }

  QTemporaryDir dir_;
  std::vector<Box> boxes_;
  bool answer_ = true;
};

QTEST_MAIN(SeedCommandsTest)
#include "SeedCommandsTest.moc"
