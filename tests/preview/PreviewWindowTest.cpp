// Preview through the main window: the browser frame and docked plug-ins,
// the choice of the preview plug-in, the temporary seed and its job, a stored
// WAV played from the test blog through the seed server in the player page,
// the page's window.external, and the blog page opener's login.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QTcpServer>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>
#include <QtTest>

#include "client/browser/PlayerPage.h"
#include "client/browser/PreviewNames.h"
#include "client/browser/TBlogBrowser.h"
#include "client/browser/Texternal.h"
#include "client/browser/Tframewb.h"
#include "client/dialogs/MessageBoxes.h"
#include "client/dialogs/Tfrmpreview.h"
#include "client/main/Tfrmmain.h"
#include "common/Base64.h"
#include "common/SeedFormat.h"
#include "engine/TPluginManager.h"
#include "engine/TSimpleConfig.h"
#include "engine/TTCPHttpDaemon.h"
#include "engine/Tseedread.h"
#include "engine/Ttistory.h"
#include "platform/Folders.h"
#include "platform/ModuleVersion.h"
#include "tests/preview/FakePreviewPlugin.h"
#include "tests/support/WidgetArtifacts.h"
#include "tools/testblog/BlogPages.h"
#include "tools/testblog/TestBlog.h"

using mirvanel::ComPtr;
using mirvanel::MessageBoxes;
using mirvanel::Tframewb;
using mirvanel::Tfrmmain;
using mirvanel::TSimpleConfig;
using mirvanel::test::FakePreviewPlugin;
namespace testblog = mirvanel::testblog;

namespace {

constexpr int kPageWaitMs = 20000;

QVariant RunJs(QWebEnginePage* page, const QString& script) {
  QVariant result;
  bool done = false;
  page->runJavaScript(script, [&](const QVariant& v) {
    result = v;
    done = true;
  });
  (void)QTest::qWaitFor([&] { return done; }, kPageWaitMs);
  return result;
}

// Answers the next modal dialog of type D once it is up.
template <class D>
void AnswerDialog(std::function<void(D*)> answer) {
  auto* poll = new QTimer;
  poll->setInterval(20);
  QObject::connect(poll, &QTimer::timeout, [poll, answer] {
    if (auto* d = qobject_cast<D*>(QApplication::activeModalWidget())) {
      poll->stop();
      poll->deleteLater();
      answer(d);
    }
  });
  poll->start();
}

// A mono 8-bit WAV of n samples at 8000 Hz.
std::string Wav(int n) {
  auto le = [](std::uint32_t v, int bytes) {
    std::string s;
    for (int i = 0; i < bytes; ++i) s += char((v >> (8 * i)) & 0xFF);
    return s;
  };
  std::string data;
  for (int i = 0; i < n; ++i) data += char(128 + ((i / 8) % 2 ? 40 : -40));
  return "RIFF" + le(36 + n, 4) + "WAVE" + "fmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(8000, 4) + le(8000, 4) +
         le(1, 2) + le(8, 2) + "data" + le(n, 4) + data;
}

// The player page has loaded (the view's address changes before its document does).
// title: when given, the page must be the one opened for that file (the one
// before may still show while the new one loads).
bool WaitForPlayerPage(QWebEngineView* view, const QString& title = {}) {
  const QString page = QUrl::fromLocalFile(mirvanel::PlayerPagePath()).toString(QUrl::FullyEncoded);
  return QTest::qWaitFor(
      [&] {
        // Asked of the page itself: the view's address changes before the new page replaces the old.
        if (!title.isEmpty() &&
            RunJs(view->page(), "new URLSearchParams(location.search).get('title')").toString() != title)
          return false;
        return RunJs(view->page(), "location.href.split('?')[0] + ' ' + document.readyState").toString() ==
               page + " complete";
      },
      kPageWaitMs);
}

// An opened seed of the named files, each one part stored on the blog.
ComPtr<mirvanel::Tseedread> SeedOf(testblog::TestBlog& blog, const std::vector<std::string>& names) {
  mirvanel::SeedImage image("site", "", static_cast<std::int32_t>(names.size()));
  for (const std::string& name : names) {
    std::string url;
    blog.WithState([&](testblog::BlogState& s) { url = blog.StoreMedia(s, name, "bytes of " + name).url; });
    image.AddFile(mirvanel::SeedEntry{name, std::int64_t(9 + name.size()), 1, 46000.0, {url}});
  }
  ComPtr<mirvanel::Tseedread> seed = mirvanel::Tseedread::Create();
  seed->ReadSeed(image.Bytes());
  return seed;
}

int IndexOf(const Tfrmmain& window, const std::string& name) {
  for (int i = 0; i < window.FileCount(); ++i)
    if (window.RowAt(i)->file.filename == name) return i;
  return -1;
}

int CountLogged(const testblog::TestBlog& blog, const std::string& method, const std::string& target) {
  int n = 0;
  for (const testblog::LoggedRequest& r : blog.Log()) n += r.method == method && r.target == target;
  return n;
}

}  // namespace

class PreviewWindowTest : public QObject {
  Q_OBJECT
  struct Box {
    MessageBoxes::Kind kind;
    QString text;
  };
  std::vector<Box> boxes_;

  // On a free port of its own: the default port may be taken by whatever
  // else runs on the machine.
  static bool StartServer(Tfrmmain& window) {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) return false;
    const int port = probe.serverPort();
    probe.close();
    TSimpleConfig& s = TSimpleConfig::Instance();  // the window has read config.ini by now
    s.c_music_repeat = false;
    s.c_preview_music.set(".mp3;.wma;.ogg;.wav");
    s.c_serverenableuserport = true;
    s.c_serveruserport = port;
    window.StartSeedServer();
    return QTest::qWaitFor([port] { return mirvanel::TTCPHttpDaemon::ServerPort() == port; }, 5000);
  }
  static void LogIn(Tfrmmain& window, const testblog::TestBlog& blog, const std::string& user,
                    const std::string& password) {
    mirvanel::TtistoryAccount a;
    a.apiurl = blog.Url("/");
    a.loginurl = blog.Url("/login");
    a.userid = user;
    a.password = password;
    a.blogid = std::string("1");  // a literal here trips a false -Wrestrict in GCC 12
    a.splitsize = 1;
    window.Account()->SetAccount(a);
  }
  static mirvanel::FileListRow Row(const std::string& name, std::int64_t size, const std::string& postid) {
    mirvanel::FileListRow row;
    row.file.ID = 3;
    row.file.filename = name;
    row.file.size = size;
    row.file.wdate = 45000;
    row.file.postid = postid;
    row.file.rcount = 2;
    return row;
  }
  // Stores bytes as two parts with an index post listing them; the part addresses.
  static std::vector<std::string> Store(testblog::TestBlog& blog, const std::string& postid, const std::string& bytes) {
    std::vector<std::string> urls;
    const std::size_t half = bytes.size() / 2;
    blog.WithState([&](testblog::BlogState& s) {
      urls.push_back(blog.StoreMedia(s, "part1", bytes.substr(0, half)).url);
      urls.push_back(blog.StoreMedia(s, "part2", bytes.substr(half)).url);
      testblog::Post p;
      p.id = postid;
      p.blogId = "1";
      p.title = "stored";
      p.description = "<filelink>" + mirvanel::Base64Encode(urls[0]) + "|" + mirvanel::Base64Encode(urls[1]) +
                      "</filelink>";
      p.publish = true;
      s.posts[std::stoll(postid)] = p;
    });
    return urls;
  }

  QTemporaryDir home_;

private slots:
  // A data folder of our own: other window tests empty the shared seed cache
  // when their windows close.
  void initTestCase() {
    QVERIFY(home_.isValid());
    qputenv("MIRVANEL_HOME", home_.path().toUtf8());
    // No window here starts the seed server on the shared default port at
    // its start; each test starts one on a free port of its own.
    QFile config(QString::fromStdString(TSimpleConfig::DefaultFileName()));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write("[config]\nc_serverautostart=0\n");
  }
  void init() {
    boxes_.clear();
    MessageBoxes::SetResponder([this](MessageBoxes::Kind kind, const QString& text) {
      boxes_.push_back({kind, text});
      return true;
    });
  }
  void cleanup() { MessageBoxes::SetResponder(nullptr); }

  // Docking: the header, the window below it, again on resize; the same
  // plug-in twice changes nothing; a new one detaches the old one first;
  // closing detaches once, keeps the height and disables back and forward.
  void frameDocksPlugins() {
    Tfrmmain window;
    window.resize(900, 700);
    window.show();
    auto music = FakePreviewPlugin::Make("music");
    music->version = "2.0.0.1";
    music->description = "plays";
    auto picture = FakePreviewPlugin::Make("picture", "그림");
    picture->kind = 1;
    static const std::uint32_t kRed[4] = {0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000};
    static const mirvanel::TPluginIcon kIcon{2, 2, kRed};
    picture->icon = &kIcon;
    window.Plugins()->AddPlugin(music->AsBase());
    window.Plugins()->AddPlugin(picture->AsBase());

    QCOMPARE(window.ShowPreviewPlugin("MUSIC", true), 0);
    Tframewb* frame = window.BrowserFrame();
    QVERIFY(frame && frame->isVisible());
    QCOMPARE(music->parent, static_cast<QWidget*>(frame));
    const auto* label = frame->findChild<QLabel*>("Label1");
    QCOMPARE(label->text(), QString("이름없음 (2.0.0.1)"));
    QCOMPARE(label->toolTip(), QString("plays"));
    const auto* icon = frame->findChild<QLabel*>("Image2");
    QCOMPARE(icon->pixmap().toImage(), frame->findChild<QLabel*>("Image3")->pixmap().toImage());  // no icon: the default
    const std::string bounds = "bounds 0," + std::to_string(frame->HeaderHeight()) + "," +
                               std::to_string(frame->width()) + "," +
                               std::to_string(frame->height() - frame->HeaderHeight());
    QCOMPARE(music->log, (std::vector<std::string>{"parent framewb", bounds}));
    mirvanel::test::SaveWidgetPicture(&window, "preview-docked");

    music->log.clear();
    window.ShowPreviewPlugin("music", true);
    QVERIFY(music->log.empty());

    frame->resize(frame->width() - 40, frame->height());
    QCOMPARE(music->log.size(), 1u);
    QVERIFY(music->log[0].rfind("bounds 0,", 0) == 0);

    music->log.clear();
    window.ShowPreviewPlugin("picture", true);
    QCOMPARE(music->log, (std::vector<std::string>{"parent null"}));
    QCOMPARE(picture->parent, static_cast<QWidget*>(frame));
    QCOMPARE(label->text(), QString("그림 (버젼정보없음)"));
    QCOMPARE(label->toolTip(), QString("설명없음"));
    QCOMPARE(icon->pixmap().size(), QSize(16, 16));
    QCOMPARE(icon->pixmap().toImage().pixelColor(8, 8), QColor(Qt::red));

    window.Command("TBItem10")->setEnabled(true);
    picture->log.clear();
    frame->resize(frame->width(), 180);
    picture->log.clear();
    frame->findChild<QToolButton*>("Image1")->click();
    QCOMPARE(picture->log, (std::vector<std::string>{"parent null"}));
    QVERIFY(!frame->isVisible());
    QCOMPARE(int(TSimpleConfig::Instance().framewb_height), 180);
    QVERIFY(frame->DockedName().empty());
    QCOMPARE(frame->DockedKind(), 0);
    QVERIFY(!frame->Browser());
    window.CloseWithoutQuestions();
  }

  // Undocking forgets the docked plug-in, so the same one docks again later;
  // the host's hide undocks whatever is docked.
  void undockingForgetsTheDockedPlugin() {
    Tfrmmain window;
    window.show();
    auto music = FakePreviewPlugin::Make("music");
    window.Plugins()->AddPlugin(music->AsBase());
    window.ShowPreviewPlugin("music", true);
    window.ShowPreviewPlugin("music", false);
    QCOMPARE(music->parent, nullptr);
    QVERIFY(window.BrowserFrame()->DockedName().empty());
    window.ShowPreviewPlugin("music", true);
    QCOMPARE(music->parent, static_cast<QWidget*>(window.BrowserFrame()));
    window.BrowserFrame()->ShowPreview(nullptr);  // the browser
    QCOMPARE(music->parent, nullptr);
    QVERIFY(window.BrowserFrame()->Browser()->isVisible());
    QCOMPARE(window.BrowserFrame()->findChild<QLabel*>("Label1")->text(), QString(Tframewb::kBrowserCaption));
    window.ShowPreviewPlugin("music", true);
    QCOMPARE(music->parent, static_cast<QWidget*>(window.BrowserFrame()));
    QVERIFY(!window.BrowserFrame()->Browser()->isVisible());
    QCOMPARE(window.ShowPreviewPlugin("nobody", true), 1);
    const int height = window.BrowserFrame()->height();
    TSimpleConfig::Instance().framewb_height = 1;
    window.CloseWithoutQuestions();
    QCOMPARE(int(TSimpleConfig::Instance().framewb_height), height);  // the layout keeps the pane's height
    QCOMPARE(music->parent, nullptr);  // the closing window lets go of it
  }

  // Which plug-in previews "a.mp3": fakes named one and two.
  void pluginChoice_data() {
    QTest::addColumn<QStringList>("plugins");  // name[:no] — ":no" refuses the file
    QTest::addColumn<QString>("requested");
    QTest::addColumn<QString>("preferred");
    QTest::addColumn<int>("pick");              // the dialog's choice; -1: no dialog expected
    QTest::addColumn<bool>("always");
    QTest::addColumn<QString>("used");          // "" = the player page
    QTest::newRow("none") << QStringList{} << "" << "" << -1 << false << "";
    QTest::newRow("none takes it") << QStringList{"one:no"} << "" << "" << -1 << false << "";
    QTest::newRow("one") << QStringList{"one"} << "" << "" << -1 << false << "one";
    QTest::newRow("first preferred") << QStringList{"one", "two"} << "" << "ONE" << -1 << false << "one";
    QTest::newRow("second preferred") << QStringList{"one", "two"} << "" << "two" << -1 << false << "two";
    QTest::newRow("asked") << QStringList{"one", "two"} << "" << "" << 1 << false << "two";
    QTest::newRow("asked, always") << QStringList{"one", "two"} << "" << "" << 1 << true << "two";
    QTest::newRow("requested") << QStringList{"one", "two"} << "Two" << "" << -1 << false << "two";
    QTest::newRow("requested refuses") << QStringList{"one", "two:no"} << "two" << "" << -1 << false << "";
  }
  void pluginChoice() {
    QFETCH(QStringList, plugins);
    QFETCH(QString, requested);
    QFETCH(QString, preferred);
    QFETCH(int, pick);
    QFETCH(bool, always);
    QFETCH(QString, used);
    Tfrmmain window;
    window.show();
    QVERIFY(StartServer(window));
    window.Plugins()->DeletePreferPreview(".mp3");
    if (!preferred.isEmpty()) window.Plugins()->SetPreferPreview(".mp3", preferred.toStdString(), "T");
    std::vector<ComPtr<FakePreviewPlugin>> fakes;
    for (const QString& spec : plugins) {
      auto p = FakePreviewPlugin::Make(spec.section(':', 0, 0).toStdString(),
                                       ("T" + spec.section(':', 0, 0)).toStdString());
      p->takes = !spec.endsWith(":no");
      window.Plugins()->AddPlugin(p->AsBase());
      fakes.push_back(p);
    }
    QStringList listed;
    bool asked = false;
    if (pick >= 0)
      AnswerDialog<mirvanel::Tfrmpreview>([&](mirvanel::Tfrmpreview* d) {
        asked = true;
        auto* combo = d->findChild<QComboBox*>("ComboBox1");
        for (int i = 0; i < combo->count(); ++i) listed << combo->itemText(i);
        QCOMPARE(combo->currentIndex(), 0);
        combo->setCurrentIndex(pick);
        d->findChild<QCheckBox*>("CheckBox1")->setChecked(always);
        d->accept();
      });
    mirvanel::Tfilerec record;
    record.filename = "a.mp3";
    const std::string seed = mirvanel::DataFolder() + "/seed/x y.mirvanel";
    window.PreviewOpen(record, requested, seed);
    QCOMPARE(asked, pick >= 0);
    if (asked) QCOMPARE(listed, (QStringList{"Tone(one)", "Ttwo(two)"}));
    const std::string address = "http://127.0.0.1:" + std::to_string(mirvanel::TTCPHttpDaemon::ServerPort()) +
                                "/?seed=" + mirvanel::EncodeQueryValue(seed);
    for (const auto& p : fakes) {
      const bool mine = QString::fromStdString(p->name) == used;
      QCOMPARE(p->log.empty() ? std::string() : p->log.back(), mine ? "preview a.mp3 " + address : std::string());
    }
    if (used.isEmpty()) {
      QVERIFY(window.BrowserFrame()->Browser());
      QTRY_VERIFY(mirvanel::IsPlayerPage(window.BrowserFrame()->Browser()->url()));
    }
    const mirvanel::TPreferPreview* stored = window.Plugins()->FindPreferPreview(".MP3");
    if (always)
      QVERIFY(stored && stored->name == "two" && stored->title == "Ttwo");
    else if (preferred.isEmpty())
      QVERIFY(!stored);
    QVERIFY(boxes_.empty());
    window.CloseWithoutQuestions();
  }

  // Without a plug-in the player page gets the query of the file's kind.
  void playerPageQuery_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");  // "" = no type key
    QTest::newRow("picture") << "a.PNG" << "image";
    QTest::newRow("music") << "b.mp3" << "";
    QTest::newRow("movie") << "c.flv" << "movie";
    QTest::newRow("other") << "d.zip" << "other";
  }
  void playerPageQuery() {
    QFETCH(QString, name);
    QFETCH(QString, type);
    Tfrmmain window;
    window.show();
    QVERIFY(StartServer(window));
    mirvanel::Tfilerec record;
    record.filename = name.toStdString();
    window.PreviewOpen(record, "", "/s/1.mirvanel");
    QWebEngineView* view = window.BrowserFrame()->Browser();
    QTRY_VERIFY(mirvanel::IsPlayerPage(view->url()));
    const QUrlQuery query(view->url());
    QCOMPARE(query.hasQueryItem("type"), !type.isEmpty());
    QCOMPARE(query.queryItemValue("type"), type);
    QCOMPARE(query.queryItemValue("title", QUrl::FullyDecoded), name);
    QCOMPARE(query.queryItemValue("playurl", QUrl::FullyDecoded),
             QString::fromStdString(mirvanel::SeedServerAddress(mirvanel::TTCPHttpDaemon::ServerPort(), "/s/1.mirvanel")));
    window.CloseWithoutQuestions();
  }

  // The seed server's menu: start on the user's port, stop, and the two
  // commands enabled by whether a server runs when the menu opens.
  void seedServerMenu() {
    Tfrmmain window;
    window.show();
    QMenu* menu = window.findChild<QMenu*>("TBSubmenuItem3");
    QVERIFY(menu);
    auto opened = [&] {
      QMetaObject::invokeMethod(menu, "aboutToShow");
      return std::pair{window.Command("TBItem17")->isEnabled(), window.Command("TBItem16")->isEnabled()};
    };
    QCOMPARE(opened(), (std::pair{true, false}));
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const int port = probe.serverPort();
    probe.close();
    TSimpleConfig::Instance().c_serverenableuserport = true;
    TSimpleConfig::Instance().c_serveruserport = port;
    window.Command("TBItem17")->trigger();
    QTRY_COMPARE(mirvanel::TTCPHttpDaemon::ServerPort(), port);
    QCOMPARE(opened(), (std::pair{false, true}));
    window.Command("TBItem16")->trigger();
    QTRY_VERIFY(!window.SeedServerRunning());
    QTRY_COMPARE(mirvanel::TTCPHttpDaemon::ServerPort(), 0);
    QCOMPARE(opened(), (std::pair{true, false}));
    window.Command("TBItem15")->trigger();
    QCOMPARE(boxes_.size(), 1u);
    QCOMPARE(boxes_[0].kind, MessageBoxes::Kind::Information);
    QVERIFY(boxes_[0].text.startsWith("업로드된 파일을 바로보기 또는 미리보기 할수 있도록"));
    window.CloseWithoutQuestions();
  }

  // No seed server: the preview says so and starts nothing.
  void previewNeedsTheSeedServer() {
    Tfrmmain window;
    window.PreviewRow(0, Row("a.mp3", 10, "5"), "");
    QCOMPARE(boxes_.size(), 1u);
    QCOMPARE(boxes_[0].text, QString("알맹이서버를 먼저 시작해주세요."));
    QCOMPARE(window.PreviewJobCount(), 0);
    window.CloseWithoutQuestions();
  }

  // A stored WAV on the test blog: the first preview resolves its parts in a
  // job (cancel label shown), writes the temporary seed and opens the player
  // page, whose audio element loads the file through the seed server from
  // the stored parts; the second preview uses the cached seed and starts no job.
  void storedWavPlaysThroughTheSeedServer() {
    testblog::TestBlog blog;
    testblog::AddBlogPages(blog);
    QVERIFY(blog.Start());
    const std::string wav = Wav(16000);
    const std::vector<std::string> parts = Store(blog, "21", wav);
    Tfrmmain window;
    window.resize(900, 700);
    window.show();
    LogIn(window, blog, blog.options().user, blog.options().password);
    QVERIFY(StartServer(window));

    const mirvanel::FileListRow row = Row("소리 시험.wav", std::int64_t(wav.size()), "21");
    window.PreviewRow(4, row, "");
    QCOMPARE(window.PreviewJobCount(), 1);
    QCOMPARE(window.PreviewIndex(), 4);
    auto* cancel = window.findChild<QLabel*>("cancelpreview");
    QVERIFY(cancel->isVisible());
    QCOMPARE(cancel->toolTip(), QString("\"소리 시험.wav\" 주소확인 작업을 중지합니다."));
    QTRY_COMPARE_WITH_TIMEOUT(window.PreviewJobCount(), 0, kPageWaitMs);
    QVERIFY(!cancel->isVisible());
    QVERIFY2(boxes_.empty(), boxes_.empty() ? "" : qPrintable(boxes_[0].text));

    QWebEngineView* view = window.BrowserFrame()->Browser();
    QVERIFY(WaitForPlayerPage(view));
    QVERIFY(!QUrlQuery(view->url()).hasQueryItem("type"));
    // The audio element has read the file's header at least, and the seed
    // server fetched both stored parts for it.
    QString state;
    (void)QTest::qWaitFor(
        [&] {
          state = RunJs(view->page(), "(function(){var m=document.getElementById('media');"
                                      "return m ? m.tagName+' '+m.readyState+' '+m.networkState : 'none';})()")
                      .toString();
          return state.startsWith("AUDIO") && state.section(' ', 1, 1).toInt() >= 1;  // HAVE_METADATA or more
        },
        kPageWaitMs);
    QVERIFY2(state.startsWith("AUDIO") && state.section(' ', 1, 1).toInt() >= 1, qPrintable(state));
    const std::string path1 = parts[0].substr(parts[0].find('/', 8));
    const std::string path2 = parts[1].substr(parts[1].find('/', 8));
    QTRY_VERIFY_WITH_TIMEOUT(CountLogged(blog, "GET", path1) > 0 && CountLogged(blog, "GET", path2) > 0, kPageWaitMs);
    qInfo("audio element: %s", qPrintable(state));
    mirvanel::test::SaveWidgetPicture(&window, "preview-player-page");

    // The temporary seed is in the cache; the second preview opens it at once.
    QDir cache(QString::fromStdString(mirvanel::DataFolder() + "/seed"));
    const QStringList seeds = cache.entryList({"*.mirvanel"});
    QCOMPARE(seeds.size(), 1);
    QVERIFY(seeds[0].startsWith("21-16044-소리 시험.wav-"));
    const int lookups = CountLogged(blog, "POST", "/");
    view->setUrl(QUrl("about:blank"));
    QTRY_COMPARE(view->url(), QUrl("about:blank"));
    window.PreviewRow(4, row, "");
    QCOMPARE(window.PreviewJobCount(), 0);
    QVERIFY(!cancel->isVisible());
    QTRY_VERIFY(mirvanel::IsPlayerPage(view->url()));
    QCOMPARE(CountLogged(blog, "POST", "/"), lookups);
    window.CloseWithoutQuestions();
    QVERIFY(QDir(cache).entryList({"*.mirvanel"}).isEmpty());
  }

  // A part lookup that fails shows the job's error; a cancelled job opens nothing.
  void failedAndCancelledJobs() {
    testblog::TestBlog blog;
    testblog::AddBlogPages(blog);
    QVERIFY(blog.Start());
    Tfrmmain window;
    window.show();
    LogIn(window, blog, blog.options().user, blog.options().password);
    QVERIFY(StartServer(window));
    window.PreviewRow(0, Row("gone.mp3", 5, "404"), "");
    QTRY_COMPARE_WITH_TIMEOUT(window.PreviewJobCount(), 0, kPageWaitMs);
    QCOMPARE(boxes_.size(), 1u);
    QCOMPARE(boxes_[0].kind, MessageBoxes::Kind::Error);
    QVERIFY(!boxes_[0].text.isEmpty());

    boxes_.clear();
    blog.StallNext(4);
    window.PreviewRow(0, Row("slow.mp3", 5, "405"), "");
    QCOMPARE(window.PreviewJobCount(), 1);
    window.Label1Click();
    QTRY_COMPARE_WITH_TIMEOUT(window.PreviewJobCount(), 0, kPageWaitMs);
    QVERIFY(boxes_.empty());
    QVERIFY(!window.BrowserFrame());
    window.CloseWithoutQuestions();
  }

  // window.external on the player page: version() is the about box's
  // version; set_mediaended with music repeat off does nothing. Any other
  // page gets neither the channel nor the object.
  void externalOnlyOnThePlayerPage() {
    Tfrmmain window;
    window.show();
    QVERIFY(StartServer(window));
    mirvanel::Tfilerec record;
    record.filename = "x.zip";
    window.PreviewOpen(record, "", "/nowhere.mirvanel");
    QWebEngineView* view = window.BrowserFrame()->Browser();
    QVERIFY(WaitForPlayerPage(view));
    const QString version = QString::fromStdString(
        mirvanel::GetFileVersion(QApplication::applicationFilePath().toStdString()));
    QVERIFY(!version.isEmpty());
    QCOMPARE(RunJs(view->page(), "window.external.version()").toString(), version);
    QCOMPARE(mirvanel::Texternal::ProgramVersion(), version);
    const int before = window.PreviewIndex();
    RunJs(view->page(), "window.external.set_playstatechanged(3); window.external.set_mediaended(); 1");
    QTest::qWait(300);
    QCOMPARE(window.PreviewIndex(), before);
    QCOMPARE(window.PreviewJobCount(), 0);
    QVERIFY(boxes_.empty());

    // Another local page in the same frame.
    QTemporaryDir dir;
    const QString other = dir.filePath("other.html");
    QFile f(other);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("<html><body>other</body></html>");
    f.close();
    view->setUrl(QUrl::fromLocalFile(other));
    QTRY_COMPARE_WITH_TIMEOUT(view->url(), QUrl::fromLocalFile(other), kPageWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(RunJs(view->page(), "document.body ? document.body.innerText : ''").toString(),
                              QString("other"), kPageWaitMs);
    QCOMPARE(RunJs(view->page(), "typeof qt").toString(), QString("undefined"));
    QCOMPARE(RunJs(view->page(), "typeof QWebChannel").toString(), QString("undefined"));
    QCOMPARE(RunJs(view->page(), "typeof (window.external && window.external.set_mediaended)").toString(),
             QString("undefined"));
    // Back and forward follow the browser's history.
    QTRY_VERIFY(window.Command("TBItem10")->isEnabled());
    QVERIFY(!window.Command("TBItem5")->isEnabled());
    window.Command("TBItem10")->trigger();
    QVERIFY(WaitForPlayerPage(view));
    QCOMPARE(RunJs(view->page(), "window.external.version()").toString(), version);
    QTRY_VERIFY(window.Command("TBItem5")->isEnabled());
    window.BrowserFrame()->findChild<QToolButton*>("Image1")->click();
    QVERIFY(!window.Command("TBItem10")->isEnabled());
    QVERIFY(!window.Command("TBItem5")->isEnabled());
    window.CloseWithoutQuestions();
  }

  // Through the file list: an opened seed's entry previews with the seed's
  // own part addresses (no lookup on the blog); next music steps to the next
  // music row, wraps once and changes nothing in a list without music; the
  // player page's end of music plays the next one only with repeat on.
  void listPreviewAndNextMusic() {
    testblog::TestBlog blog;
    QVERIFY(blog.Start());
    Tfrmmain window;
    window.resize(900, 700);
    window.show();
    LogIn(window, blog, blog.options().user, blog.options().password);
    QVERIFY(StartServer(window));
    ComPtr<mirvanel::Tseedread> seed = SeedOf(blog, {"a.mp3", "b.txt", "c.wav", "d.zip"});
    window.ShowSeedList(seed.get());
    QCOMPARE(window.FileCount(), 4);
    const int a = IndexOf(window, "a.mp3"), c = IndexOf(window, "c.wav");

    window.SelectRow(a);
    window.PreviewSelected();
    QCOMPARE(window.PreviewIndex(), a);
    QTRY_COMPARE_WITH_TIMEOUT(window.PreviewJobCount(), 0, kPageWaitMs);
    QVERIFY2(boxes_.empty(), boxes_.empty() ? "" : qPrintable(boxes_[0].text));
    QWebEngineView* view = window.BrowserFrame()->Browser();
    QVERIFY(WaitForPlayerPage(view, QStringLiteral("a.mp3")));
    QCOMPARE(QUrlQuery(view->url()).queryItemValue("title", QUrl::FullyDecoded), QString("a.mp3"));
    QCOMPARE(CountLogged(blog, "POST", "/"), 0);  // the seed knew the parts

    window.PlayNextMusic();
    QCOMPARE(window.SelectedRows(), std::vector<int>{c});
    QCOMPARE(window.PreviewIndex(), c);
    window.PlayNextMusic();
    QCOMPARE(window.SelectedRows(), std::vector<int>{a});
    QTRY_COMPARE_WITH_TIMEOUT(window.PreviewJobCount(), 0, kPageWaitMs);
    QVERIFY(WaitForPlayerPage(view, QStringLiteral("a.mp3")));
    QCOMPARE(QUrlQuery(view->url()).queryItemValue("title", QUrl::FullyDecoded), QString("a.mp3"));

    // The page says its music ended: off, nothing; on, the next music plays.
    RunJs(view->page(), "window.external.set_mediaended(); 1");
    QTest::qWait(500);
    QCOMPARE(window.PreviewIndex(), a);
    TSimpleConfig::Instance().c_music_repeat = true;
    RunJs(view->page(), "window.external.set_mediaended(); 1");
    QTRY_COMPARE_WITH_TIMEOUT(window.PreviewIndex(), c, kPageWaitMs);
    QCOMPARE(window.SelectedRows(), std::vector<int>{c});
    QTRY_COMPARE_WITH_TIMEOUT(window.PreviewJobCount(), 0, kPageWaitMs);
    QVERIFY(WaitForPlayerPage(view, QStringLiteral("c.wav")));
    QCOMPARE(QUrlQuery(view->url()).queryItemValue("title", QUrl::FullyDecoded), QString("c.wav"));

    // A file of no known kind: the page links it, and the link saves it.
    QTemporaryDir downloads;
    TSimpleConfig::Instance().userdownfolder.set(downloads.path().toStdString());
    window.SelectRow(IndexOf(window, "d.zip"));
    window.PreviewSelected();
    QTRY_COMPARE_WITH_TIMEOUT(window.PreviewJobCount(), 0, kPageWaitMs);
    QVERIFY(WaitForPlayerPage(view, QStringLiteral("d.zip")));
    QCOMPARE(QUrlQuery(view->url()).queryItemValue("type"), QString("other"));
    QCOMPARE(RunJs(view->page(), "document.getElementById('media').tagName").toString(), QString("A"));
    RunJs(view->page(), "document.getElementById('media').click(); 1");
    QFile saved(downloads.filePath("d.zip"));
    QTRY_COMPARE_WITH_TIMEOUT(saved.size(), qint64(std::string("bytes of d.zip").size()), kPageWaitMs);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), QByteArray("bytes of d.zip"));

    // A list without music: next music does nothing.
    ComPtr<mirvanel::Tseedread> none = SeedOf(blog, {"x.txt", "y.zip"});
    window.ShowSeedList(none.get());
    QCOMPARE(window.PreviewIndex(), -1);
    window.PlayNextMusic();
    QVERIFY(window.SelectedRows().empty());
    QCOMPARE(window.PreviewIndex(), -1);
    QCOMPARE(window.PreviewJobCount(), 0);
    QVERIFY(boxes_.empty());
    window.CloseWithoutQuestions();
  }

  // The host's select-and-preview and next-file with a named plug-in that
  // takes only ".mp3" files.
  void hostSelectAndPreviewNext() {
    testblog::TestBlog blog;
    QVERIFY(blog.Start());
    Tfrmmain window;
    window.show();
    QVERIFY(StartServer(window));
    auto player = FakePreviewPlugin::Make("player", "Player");
    player->mode = 1;
    player->only = ".mp3";
    window.Plugins()->AddPlugin(player->AsBase());
    ComPtr<mirvanel::Tseedread> seed = SeedOf(blog, {"a.mp3", "b.wav", "c.mp3"});
    window.ShowSeedList(seed.get());
    const int a = IndexOf(window, "a.mp3"), c = IndexOf(window, "c.mp3");

    QCOMPARE(window.SelectAndPreview("player", 3), 1);
    QCOMPARE(window.SelectAndPreview("player", a), 0);
    QCOMPARE(window.SelectedRows(), std::vector<int>{a});
    QTRY_COMPARE_WITH_TIMEOUT(window.PreviewJobCount(), 0, kPageWaitMs);
    QVERIFY(!player->log.empty() && player->log.back().rfind("preview a.mp3 http://127.0.0.1:", 0) == 0);
    QVERIFY(!window.BrowserFrame());  // an own-window plug-in: the frame stays closed

    QCOMPARE(window.PreviewNext("player"), 1);  // repeat off
    TSimpleConfig::Instance().c_music_repeat = true;
    QCOMPARE(window.PreviewNext("Player"), 0);
    QCOMPARE(window.SelectedRows(), std::vector<int>{c});
    QCOMPARE(window.PreviewIndex(), c);
    QCOMPARE(window.PreviewNext("player"), 0);
    QCOMPARE(window.PreviewIndex(), a);
    player->only = ".ogg";
    QCOMPARE(window.PreviewNext("player"), 1);
    QCOMPARE(window.PreviewNext("nobody"), 1);
    QTRY_COMPARE_WITH_TIMEOUT(window.PreviewJobCount(), 0, kPageWaitMs);
    window.CloseWithoutQuestions();
  }

  // The blog page opener posts the admin login form once per account and
  // window, URL-encoded; a closed window or another account logs in again.
  void blogPageOpenerLogsInOncePerWindow() {
    testblog::TestBlog::Options o;
    o.user = "kim";
    o.password = "p&w=d 암호";
    testblog::TestBlog blog(o);
    testblog::AddBlogPages(blog);
    QVERIFY(blog.Start());
    blog.WithState([](testblog::BlogState& s) {
      testblog::Post p;
      p.id = std::string("7");
      p.blogId = std::string("1");
      p.title = std::string("draft seven");
      p.description = std::string("secret");
      p.publish = false;  // shown only to a logged-in session
      s.posts[7] = p;
    });
    Tfrmmain window;
    window.show();
    LogIn(window, blog, o.user, o.password);
    const QString page = QString::fromStdString(blog.Url("/7"));

    window.OpenBlogPage(page);
    mirvanel::TBlogBrowser* first = window.BlogBrowser();
    QVERIFY(first && first->isVisible() && first->isWindow());
    QTRY_VERIFY_WITH_TIMEOUT(!first->LoggingIn() && first->View()->url() == QUrl(page), kPageWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(CountLogged(blog, "GET", "/7"), 1, kPageWaitMs);
    // The draft shows: the session from the form's login came with the request.
    for (const testblog::LoggedRequest& r : blog.Log())
      if (r.target == "/7") QCOMPARE(r.status, 200);
    QCOMPARE(CountLogged(blog, "POST", "/login"), 1);

    window.OpenBlogPage(QString::fromStdString(blog.Url("/login")));
    QCOMPARE(window.BlogBrowser(), first);
    QTRY_COMPARE_WITH_TIMEOUT(CountLogged(blog, "GET", "/login"), 1, kPageWaitMs);
    QCOMPARE(CountLogged(blog, "POST", "/login"), 1);
    mirvanel::test::SaveWidgetPicture(first, "blog-page-opener");

    first->close();
    QTRY_VERIFY(!window.BlogBrowser());
    window.OpenBlogPage(page);
    QVERIFY(window.BlogBrowser());
    QTRY_COMPARE_WITH_TIMEOUT(CountLogged(blog, "POST", "/login"), 2, kPageWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(CountLogged(blog, "GET", "/7"), 2, kPageWaitMs);

    QPointer<mirvanel::TBlogBrowser> second = window.BlogBrowser();
    LogIn(window, blog, "lee", o.password);
    window.OpenBlogPage(page);
    QTRY_VERIFY(!second);
    QVERIFY(window.BlogBrowser());
    QTRY_COMPARE_WITH_TIMEOUT(CountLogged(blog, "POST", "/login"), 3, kPageWaitMs);
    QVERIFY(boxes_.empty());
    window.CloseWithoutQuestions();
  }

  // A login page that does not finish within 3000 ms: the error box, then
  // the page asked for is still opened; the GUI thread went on meanwhile.
  void blogPageOpenerTimesOut() {
    testblog::TestBlog blog;
    testblog::AddBlogPages(blog);
    QVERIFY(blog.Start());
    Tfrmmain window;
    window.show();
    LogIn(window, blog, blog.options().user, blog.options().password);
    blog.StallNext(1);
    QElapsedTimer clock;
    clock.start();
    window.OpenBlogPage(QString::fromStdString(blog.Url("/login")));
    QVERIFY(clock.elapsed() < 1000);  // returns at once
    QVERIFY(window.BlogBrowser()->LoggingIn());
    QTRY_COMPARE_WITH_TIMEOUT(boxes_.size(), 1u, 10000);
    QVERIFY(clock.elapsed() >= mirvanel::TBlogBrowser::kLoginTimeoutMs);
    QCOMPARE(boxes_[0].text, QString("브라우져 로그인처리 시간이 초과했습니다."));
    QTRY_COMPARE_WITH_TIMEOUT(CountLogged(blog, "GET", "/login"), 1, kPageWaitMs);
    window.CloseWithoutQuestions();
  }
};

QTEST_MAIN(PreviewWindowTest)
#include "PreviewWindowTest.moc"
