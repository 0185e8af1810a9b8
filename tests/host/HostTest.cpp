// The main window as the plug-ins' host, driven through a real plug-in
// library: the start-up calls, the services by GUID, the plug-in menus (nested
// items found by their handles, removal, refresh before opening, the empty
// menu's one item), the settings in the registry store, a plug-in that throws
// from its menu calls, and the operations that answer for the list and the
// preview while those are empty.
#include <dlfcn.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <QAction>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include "client/dialogs/MessageBoxes.h"
#include "client/main/Tfrmmain.h"
#include "client/widgets/Tballoon.h"
#include "common/ComPtr.h"
#include "common/PluginInterfaces.h"
#include "common/RegistryHelpers.h"
#include "engine/DebugLog.h"
#include "engine/TPluginManager.h"
#include "engine/TSimpleConfig.h"
#include "engine/Ttistory.h"
#include "tests/stored/StoredWindowSupport.h"
#include "tests/support/WidgetArtifacts.h"
#include "tools/testblog/TestBlog.h"

using namespace mirvanel;

namespace {

// The test plug-in library as the window loaded it; only looks, never loads.
struct HostTestLibrary {
  std::string path;

  template <class F>
  F Export(const char* name) const {
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!library) return nullptr;
    auto f = reinterpret_cast<F>(dlsym(library, name));
    dlclose(library);  // RTLD_NODELETE: the library stays
    return f;
  }
  IPluginHost_V1* Host() const {
    auto f = Export<IPluginHost_V1* (*)()>("HostTestHost");
    return f ? f() : nullptr;
  }
  TPluginCommand* Command(int no) const {
    auto f = Export<TPluginCommand* (*)(std::int32_t)>("HostTestCommand");
    return f ? f(no) : nullptr;
  }
  std::int32_t Add(QMenu* parent, int no, const char* caption) const {
    auto f = Export<std::int32_t (*)(QMenu*, std::int32_t, const char*)>("HostTestAdd");
    return f ? f(parent, no, caption) : -1;
  }
  QStringList Log() const {
    QStringList log;
    using Read = void (*)(void (*)(void*, const char*), void*);
    if (auto read = Export<Read>("HostTestReadLog"))
      read([](void* c, const char* e) { *static_cast<QStringList*>(c) << QString::fromUtf8(e); }, &log);
    return log;
  }
  void ClearLog() const {
    if (auto clear = Export<void (*)()>("HostTestClearLog")) clear();
  }
};

const HostTestLibrary kMain{std::string(MIRVANEL_HOST_PLUGIN_DIR) + "/plug_hosttest.so"};
const HostTestLibrary kThrower{std::string(MIRVANEL_HOST_PLUGIN_DIR) + "/plug_thrower.so"};

QAction* FindItem(const QMenu* menu, const QString& caption) {
  for (QAction* a : menu->actions()) {
    if (a->text() == caption) return a;
    if (QMenu* sub = a->menu())
      if (QAction* found = FindItem(sub, caption)) return found;
  }
  return nullptr;
}

// The menu as text, sub-menus indented, for "nothing changed" comparisons.
QString Dump(const QMenu* menu, int depth = 0) {
  QString out;
  for (const QAction* a : menu->actions()) {
    out += QString(depth * 2, ' ') + a->text() + "\n";
    if (const QMenu* sub = a->menu()) out += Dump(sub, depth + 1);
  }
  return out;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Release(void* object) {
  if (object) static_cast<IUnknown*>(object)->Release();
}

}  // namespace

class HostTest : public QObject {
  Q_OBJECT
private:
  QTemporaryDir home_;
  QList<QPair<MessageBoxes::Kind, QString>> boxes_;

  // A window whose plug-ins come from folder; returns once they are loaded.
  std::unique_ptr<Tfrmmain> OpenWindow(const std::string& folder = MIRVANEL_HOST_PLUGIN_DIR,
                                       const std::string& hostVersion = {}) {
    kMain.ClearLog();
    auto window = std::make_unique<Tfrmmain>();
    window->Plugins()->SetFolder(folder);  // before the start steps run
    // Window tests run side by side: the seed server's one port is not ours to take.
    TSimpleConfig::Instance().c_serverautostart = false;
    if (!hostVersion.empty()) window->Plugins()->SetHostVersion(hostVersion);
    auto* loadtimer = window->findChild<QTimer*>("loadtimer");
    if (!QTest::qWaitFor([&] { return !loadtimer->isActive(); }, 5000)) return nullptr;
    return window;
  }
  static QMenu* Menu(Tfrmmain& window, const char* name) { return window.findChild<QMenu*>(name); }

private slots:
  void initTestCase() {
    QVERIFY(home_.isValid());
    // Registry store, debug log and catalogue of this test alone.
    qputenv("MIRVANEL_HOME", home_.path().toUtf8());
  }
  void init() {
    boxes_.clear();
    MessageBoxes::SetResponder([this](MessageBoxes::Kind kind, const QString& text) {
      boxes_.push_back({kind, text});
      return false;
    });
    TSimpleConfig::Instance().c_music_repeat = false;
  }
  void cleanup() { MessageBoxes::SetResponder(nullptr); }

  // Every plug-in gets the window and the host before any of them makes
  // its menus; then each makes its items in pmfiles (0) and pmplugin (1).
  void startUpHandsOverTheHostThenBuildsTheMenus() {
    auto window = OpenWindow();
    QVERIFY(window);
    QCOMPARE(kMain.Host(), window->PluginHost());
    QCOMPARE(kMain.Log().mid(0, 5),
             (QStringList{"SetApplicationHandle", "SetHost", "greeting hello", "InitMenu 0", "InitMenu 1"}));
    QMenu* files = Menu(*window, "pmfiles");
    QMenu* plugin = Menu(*window, "pmplugin");
    // Plug-in items follow the fixed ones.
    QCOMPARE(files->actions().last()->text(), QString("Files item"));
    QVERIFY(FindItem(plugin, "Throw"));
    QAction* run = FindItem(plugin, "Run");
    QVERIFY(run);
    QCOMPARE(run->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_J));
    QVERIFY(!run->icon().isNull());
    QCOMPARE(run->icon().pixmap(16, 16).toImage().pixelColor(0, 0), QColor(255, 0, 0));
    // An item with children is a sub-menu; one without stays a command.
    QVERIFY(!run->menu());
    QVERIFY(FindItem(plugin, "Group")->menu());
    QVERIFY(FindItem(plugin, "Inner")->menu());
    QVERIFY(!FindItem(plugin, "Deep")->menu());
    window->CloseWithoutQuestions();
  }

  void servicesByGuid() {
    auto window = OpenWindow();
    QVERIFY(window);
    IPluginHost_V1* host = window->PluginHost();
    QCOMPARE(host->AddRef(), -1);
    QCOMPARE(host->Release(), -1);

    void* a = nullptr;
    void* b = nullptr;
    QCOMPARE(host->QueryInterface(ISeedReadPlugin_V1::IID, &a), 0);
    QCOMPARE(host->QueryInterface(ISeedReadPlugin_V1::IID, &b), 0);
    QVERIFY(a && b && a != b);
    Release(a);
    Release(b);
    QCOMPARE(host->QueryInterface(IballoonPlugin_V1::IID, &a), 0);
    QCOMPARE(host->QueryInterface(IballoonPlugin_V1::IID, &b), 0);
    QVERIFY(a && a == b);
    QCOMPARE(a, static_cast<void*>(static_cast<IballoonPlugin_V1*>(window->Balloon())));
    Release(a);
    Release(b);
    QCOMPARE(host->QueryInterface(IXMLParsePlugin_V1::IID, &a), 0);
    QCOMPARE(host->QueryInterface(IXMLParsePlugin_V1::IID, &b), 0);
    QVERIFY(a && b && a != b);
    Release(a);
    Release(b);
    for (const TGUID& iid : {ICategoryListPlugin_V1::IID, IFileListPlugin_V1::IID}) {
      QCOMPARE(host->QueryInterface(iid, &a), 0);
      QVERIFY(a);
      Release(a);
    }
    // Nobody logged in: no blog service, no API address.
    a = reinterpret_cast<void*>(1);
    QCOMPARE(host->QueryInterface(IBlogAPIPlugin_V1::IID, &a), 1);
    QCOMPARE(a, nullptr);
    const char* url = nullptr;
    QCOMPARE(host->GetApiUrl(&url), 1);
    QVERIFY(url && *url == 0);
    for (const TGUID& iid : {IUnknown::IID, IPluginHost_V1::IID, IPlaceStore_V1::IID, IBasePlugin::IID}) {
      a = reinterpret_cast<void*>(1);
      QCOMPARE(host->QueryInterface(iid, &a), 1);
      QCOMPARE(a, nullptr);
    }
    QCOMPARE(host->QueryInterface(ISeedReadPlugin_V1::IID, nullptr), 1);
    window->CloseWithoutQuestions();
  }

  void loggedInAccountServices() {
    auto window = OpenWindow();
    QVERIFY(window);
    IPluginHost_V1* host = window->PluginHost();
    TtistoryAccount account;
    account.apiurl = "http://127.0.0.1:9/api";
    account.userid = "kim";
    account.blogid = "blog77";
    account.splitsize = 10;
    window->Account()->SetAccount(account);
    const char* url = nullptr;
    QCOMPARE(host->GetApiUrl(&url), 0);
    QCOMPARE(QString(url), QString("http://127.0.0.1:9/api"));
    void* a = nullptr;
    void* b = nullptr;
    QCOMPARE(host->QueryInterface(IBlogAPIPlugin_V1::IID, &a), 0);
    QCOMPARE(host->QueryInterface(IBlogAPIPlugin_V1::IID, &b), 0);
    QVERIFY(a && b && a != b);
    Release(a);
    Release(b);
    QCOMPARE(host->GetSplitSize(), 10 * 1048576);
    // A part size the 32-bit answer cannot hold does not wrap round.
    account.splitsize = 4096;
    window->Account()->SetAccount(account);
    QCOMPARE(host->GetSplitSize(), INT32_MAX);
    window->CloseWithoutQuestions();
  }

  // Over stored files: the rows as the list shows them, the catalogue's
  // folder name, a long name cut to its field, the selection, the folder.
  void listOperationsOverStoredFiles() {
    testblog::TestBlog blog;
    blog.WithState([](testblog::BlogState& s) { s.AddCategory("문서"); });
    QVERIFY(blog.Start());
    auto window = OpenWindow();
    QVERIFY(window);
    window->show();
    TSimpleConfig::Instance().c_SortColumn = 0;  // by name, ascending
    TSimpleConfig::Instance().c_SortColumnorder = false;
    QVERIFY(test::LogIn(*window, blog));
    QTreeWidgetItem* docs = test::Node(*window, "문서");
    QVERIFY(docs);
    const std::string docsId = docs->data(0, Qt::UserRole).toString().toStdString();
    Ttistory& account = *window->Account();
    Tfilerec rec;
    rec.filename = std::string(600, 'n') + ".mp3";
    rec.size = 3LL << 30;
    rec.wdate = 46000.5;
    rec.categoryid = docsId;
    rec.postid = "11";
    rec.rcount = 4;
    QVERIFY(account.AddFileRow(account.ApiUrl(), account.UserId(), rec));
    rec.filename = "z.txt";
    rec.postid = "12";
    QVERIFY(account.AddFileRow(account.ApiUrl(), account.UserId(), rec));
    window->FolderTree()->setCurrentItem(docs);

    IPluginHost_V1* host = window->PluginHost();
    QCOMPARE(host->GetFileCount(), 2);
    TListFileRec file;
    std::memset(&file, 0x5A, sizeof file);
    QCOMPARE(host->GetListFile(0, &file), 0);
    QCOMPARE(std::strlen(file.filename), kListFileNameMax);
    QCOMPARE(file.size, 3LL << 30);
    QCOMPARE(file.wdate, 46000.5);
    QCOMPARE(file.rcount, 4);
    QVERIFY(file.ID > 0);
    QCOMPARE(QString::fromUtf8(file.foldername), QString("문서"));
    QCOMPARE(host->GetListFile(2, &file), 1);

    window->SelectRow(1);
    QCOMPARE(host->GetSelCount(), 1);
    QCOMPARE(host->IsFileSelected(1), 0);
    QCOMPARE(host->IsFileSelected(0), 1);
    TCategoryRec category{};
    QCOMPARE(host->GetSelectedCategory(&category), 0);
    QCOMPARE(QString::fromUtf8(category.name), QString("문서"));
    QCOMPARE(std::string(category.id), docsId);
    QCOMPARE(int(host->GetViewMode()), 0);

    // No row suits the plug-in: every row is offered twice, then "no".
    TSimpleConfig::Instance().c_music_repeat = true;
    kMain.ClearLog();
    QCOMPARE(host->PreviewNext("HostTest"), 1);
    QCOMPARE(kMain.Log().filter("CanPreview").size(), 4);
    kMain.ClearLog();
    QCOMPARE(host->PreviewNext("somebody else"), 1);
    QCOMPARE(kMain.Log().filter("CanPreview").size(), 0);
    TSimpleConfig::Instance().c_music_repeat = false;
    QCOMPARE(host->PreviewNext("HostTest"), 1);
    QCOMPARE(kMain.Log().filter("CanPreview").size(), 0);
    QCOMPARE(host->SelectAndPreview("hosttest", 2), 1);
    QCOMPARE(host->SelectAndPreview("hosttest", -1), 1);
    window->CloseWithoutQuestions();
  }

  // The post's address comes from the blog off the GUI thread; a fault is
  // shown in an error box and answered with 1.
  void openBlogPost() {
    testblog::TestBlog blog;
    QVERIFY(blog.Start());
    std::string postId;
    blog.WithState([&](testblog::BlogState& s) {
      testblog::Post post;
      post.id = std::to_string(s.nextPostId++);
      post.title = "stored";
      s.posts[std::stoll(post.id)] = post;
      postId = post.id;
    });
    auto window = OpenWindow();
    QVERIFY(window);
    TtistoryAccount account;
    account.apiurl = blog.Url("/");
    account.userid = blog.options().user;
    account.password = blog.options().password;
    account.blogid = "blog1";
    window->Account()->SetAccount(account);
    IPluginHost_V1* host = window->PluginHost();
    QCOMPARE(host->OpenBlogPost(postId.c_str()), 0);
    for (const auto& box : boxes_) QVERIFY(box.first != MessageBoxes::Kind::Error);
    boxes_.clear();
    QCOMPARE(host->OpenBlogPost("99999"), 1);
    QCOMPARE(boxes_.size(), 1);
    QCOMPARE(boxes_[0].first, MessageBoxes::Kind::Error);
    QVERIFY(!boxes_[0].second.isEmpty());

    // A close that arrives while the blog is asked waits until the plug-in's
    // call has returned: the window does not go away under it.
    blog.RegisterMethod("metaWeblog.getPost", [](testblog::TestBlog&, testblog::BlogState&, const auto&) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      return testblog::XmlRpcValue::Obj().Set("link", testblog::XmlRpcValue::Str("http://127.0.0.1:9/12"));
    });
    Tfrmmain* raw = window.get();
    QTimer::singleShot(50, raw, [raw] { raw->CloseWithoutQuestions(); });
    QCOMPARE(host->OpenBlogPost(postId.c_str()), 0);
    QVERIFY(window->Plugins());
    QTRY_VERIFY(!window->Plugins());
  }

  // A plug-in adds under an item it made earlier, at any depth, in either
  // menu; a handle that is not one of ours changes nothing.
  void menuHandles() {
    auto window = OpenWindow();
    QVERIFY(window);
    QMenu* files = Menu(*window, "pmfiles");
    QMenu* plugin = Menu(*window, "pmplugin");
    TPluginCommand* deep = kMain.Command(6);
    TPluginCommand* filesChild = kMain.Command(2);
    QVERIFY(deep && filesChild && deep->menu && filesChild->menu);

    QCOMPARE(kMain.Add(deep->menu, 7, "Deeper"), 0);
    QCOMPARE(kMain.Add(filesChild->menu, 8, "Files grandchild"), 0);
    QVERIFY(FindItem(plugin, "Deep")->menu());
    QCOMPARE(FindItem(plugin, "Deep")->menu()->actions().value(0)->text(), QString("Deeper"));
    QCOMPARE(FindItem(files, "Files child")->menu()->actions().value(0)->text(), QString("Files grandchild"));
    QVERIFY(kMain.Command(7)->commandId > 0);
    QVERIFY(kMain.Command(7)->menu);
    // The root menus themselves count.
    QCOMPARE(kMain.Add(plugin, 9, "At the root"), 0);
    QCOMPARE(plugin->actions().last()->text(), QString("At the root"));

    const QString before = Dump(files) + "--\n" + Dump(plugin);
    QMenu foreign;
    QMenu* gone = new QMenu;
    delete gone;  // a stale address: compared, never touched
    for (QMenu* handle : {&foreign, gone, static_cast<QMenu*>(nullptr), Menu(*window, "pmfolders")}) {
      QCOMPARE(kMain.Add(handle, 10, "Nowhere"), 1);
      QCOMPARE(kMain.Command(10)->commandId, 0);
      QCOMPARE(kMain.Command(10)->menu, nullptr);
      QCOMPARE(window->PluginHost()->RemoveMenuCommand(handle), 1);
    }
    QCOMPARE(Dump(files) + "--\n" + Dump(plugin), before);
    window->CloseWithoutQuestions();
  }

  void removeMenuCommand() {
    auto window = OpenWindow();
    QVERIFY(window);
    IPluginHost_V1* host = window->PluginHost();
    QMenu* plugin = Menu(*window, "pmplugin");
    TPluginCommand* inner = kMain.Command(5);
    TPluginCommand* deep = kMain.Command(6);
    const std::int32_t deepId = deep->commandId;
    QVERIFY(window->Plugins()->FindCommand(deepId));
    QCOMPARE(host->RemoveMenuCommand(inner->menu), 0);
    QVERIFY(!FindItem(plugin, "Inner"));
    QVERIFY(!FindItem(plugin, "Deep"));
    // Its sub-items' records go with it; the emptied parent is a command again.
    QVERIFY(!window->Plugins()->FindCommand(inner->commandId));
    QVERIFY(!window->Plugins()->FindCommand(deepId));
    QVERIFY(!FindItem(plugin, "Group")->menu());
    QCOMPARE(host->RemoveMenuCommand(inner->menu), 1);
    QCOMPARE(host->RemoveMenuCommand(deep->menu), 1);
    // The two root menus are never removed.
    QCOMPARE(host->RemoveMenuCommand(plugin), 1);
    QCOMPARE(host->RemoveMenuCommand(Menu(*window, "pmfiles")), 1);
    QVERIFY(FindItem(plugin, "Run"));
    window->CloseWithoutQuestions();
  }

  // Before opening, every plug-in updates its records and the items follow
  // them; "사용 가능한 메뉴가 없습니다." shows only when it is alone.
  void popupRefreshesItems() {
    auto window = OpenWindow();
    QVERIFY(window);
    window->resize(700, 500);
    window->show();
    QMenu* plugin = Menu(*window, "pmplugin");
    QAction* none = window->findChild<QAction*>("N17");
    plugin->popup(window->mapToGlobal(QPoint(50, 50)));
    QTRY_VERIFY(plugin->isVisible());
    QVERIFY(kMain.Log().contains("UpdateMenu plugin"));
    QVERIFY(!none->isVisible());
    QAction* run = FindItem(plugin, "Run now");
    QVERIFY(run);
    QVERIFY(run->isChecked());
    QVERIFY(!FindItem(plugin, "Group")->isEnabled());
    test::SaveWidgetPicture(plugin, "host-pmplugin");
    plugin->hide();

    QMenu* files = Menu(*window, "pmfiles");
    files->popup(window->mapToGlobal(QPoint(60, 60)));
    QTRY_VERIFY(files->isVisible());
    QVERIFY(kMain.Log().contains("UpdateMenu files"));
    files->hide();
    // The thrower's UpdateMenu threw both times; it was logged and nothing else happened.
    QVERIFY(ReadAll(DebugLogPath()).find("thrown while the menu opens") != std::string::npos);
    window->CloseWithoutQuestions();
  }

  void emptyPluginMenuShowsItsOneItem() {
    QTemporaryDir empty;
    auto window = OpenWindow(empty.path().toStdString());
    QVERIFY(window);
    window->show();
    QMenu* plugin = Menu(*window, "pmplugin");
    auto* button = window->findChild<QToolButton*>("TBSubmenuItem4");
    QVERIFY(button);
    button->click();
    QTRY_VERIFY(plugin->isVisible());
    QCOMPARE(plugin->actions().size(), 1);
    QVERIFY(plugin->actions()[0]->isVisible());
    QCOMPARE(plugin->actions()[0]->text(), QString("사용 가능한 메뉴가 없습니다."));
    test::SaveWidgetPicture(plugin, "host-pmplugin-empty");
    plugin->hide();
    // With the mouse on the button the menu drops down below it. The pointer
    // comes from inside the window: on the move that enters a window the
    // offscreen platform marks no widget as under it.
    QTest::mouseMove(window->FolderTree());
    QTest::mouseMove(button);
    QTRY_VERIFY(button->underMouse());
    button->click();
    QTRY_VERIFY(plugin->isVisible());
    QCOMPARE(plugin->pos(), button->mapToGlobal(QPoint(0, button->height())));
    plugin->hide();
    window->CloseWithoutQuestions();
  }

  // Clicks reach the plug-in that owns the command; one that throws is
  // logged and the window goes on working.
  void commandsAndAThrowingPlugin() {
    auto window = OpenWindow();
    QVERIFY(window);
    QMenu* plugin = Menu(*window, "pmplugin");
    FindItem(Menu(*window, "pmfiles"), "Files child")->trigger();
    QCOMPARE(kMain.Log().last(), QString("ExecuteCommand 2"));
    FindItem(plugin, "Throw")->trigger();
    QVERIFY(ReadAll(DebugLogPath()).find("thrown by a command") != std::string::npos);
    FindItem(plugin, "Run")->trigger();
    QCOMPARE(kMain.Log().last(), QString("ExecuteCommand 3"));
    window->show();
    plugin->popup(window->mapToGlobal(QPoint(40, 40)));
    QTRY_VERIFY(plugin->isVisible());
    plugin->hide();
    // The owner's settings went through the host.
    QCOMPARE(window->PluginHost()->ReadInteger("hosttest", "runs", 0), 2);
    window->CloseWithoutQuestions();
  }

  void settingsInTheRegistryStore_data() {
    QTest::addColumn<QByteArray>("section");
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("valueName");
    QTest::newRow("A_B") << QByteArray("A") << QByteArray("B") << QByteArray("A_B");
    QTest::newRow("korean") << QByteArray("미디어") << QByteArray("볼륨") << QByteArray("미디어_볼륨");
    QTest::newRow("section cut to 255") << QByteArray(300, 's') << QByteArray("k")
                                        << QByteArray(255, 's') + "_k";
    QTest::newRow("korean section cut to 255 characters")
        << QByteArray("가").repeated(300) << QByteArray("k") << QByteArray("가").repeated(255) + "_k";
  }
  void settingsInTheRegistryStore() {
    QFETCH(QByteArray, section);
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, valueName);
    auto window = OpenWindow();
    QVERIFY(window);
    IPluginHost_V1* host = window->PluginHost();
    const std::string path = "software\\mirvanel\\config\\" + valueName.toStdString();
    char buffer[kReadStringBufferSize];
    std::memset(buffer, 'x', sizeof buffer);
    QCOMPARE(host->ReadString(section, key, buffer, "default"), 0);
    QCOMPARE(QByteArray(buffer), QByteArray("default"));
    QCOMPARE(host->ReadInteger(section, key, 42), 42);

    QCOMPARE(host->WriteString(section, key, "stored"), 0);
    std::string stored;
    QVERIFY(ReadRegString(HKEY_LOCAL_MACHINE, path, stored));
    QCOMPARE(stored, std::string("stored"));
    QCOMPARE(host->ReadString(section, key, buffer, "default"), 0);
    QCOMPARE(QByteArray(buffer), QByteArray("stored"));
    // A text where a number is asked for reads as the default.
    QCOMPARE(host->ReadInteger(section, key, 7), 7);

    QCOMPARE(host->WriteInteger(section, key, -5), 0);
    std::int32_t number = 0;
    QVERIFY(ReadRegInteger(HKEY_LOCAL_MACHINE, path, number));
    QCOMPARE(number, -5);
    QCOMPARE(host->ReadInteger(section, key, 7), -5);
    QCOMPARE(host->ReadString(section, key, buffer, "default"), 0);
    QCOMPARE(QByteArray(buffer), QByteArray("default"));
    window->CloseWithoutQuestions();
  }

  // A stored text longer than the plug-in's buffer arrives cut, inside it.
  void readStringStaysInTheBuffer() {
    auto window = OpenWindow();
    QVERIFY(window);
    IPluginHost_V1* host = window->PluginHost();
    const std::string longText = std::string(1021, 'a') + "가";  // the last character would end at byte 1024
    QCOMPARE(host->WriteString("long", "text", longText.c_str()), 0);
    char buffer[kReadStringBufferSize + 16];
    std::memset(buffer, 'x', sizeof buffer);
    QCOMPARE(host->ReadString("long", "text", buffer, ""), 0);
    QCOMPARE(std::strlen(buffer), std::size_t(1021));
    QCOMPARE(buffer[kReadStringBufferSize], 'x');
    QCOMPARE(host->ReadString("long", "text", nullptr, ""), 1);
    window->CloseWithoutQuestions();
  }

  // With no list rows yet (and until the preview is built) the list and
  // preview operations answer "no" and leave the buffers alone.
  void listAndPreviewOperationsOnAnEmptyList() {
    auto window = OpenWindow();
    QVERIFY(window);
    IPluginHost_V1* host = window->PluginHost();
    QCOMPARE(host->PreviewNext("hosttest"), 1);  // c_music_repeat off
    TSimpleConfig::Instance().c_music_repeat = true;
    QCOMPARE(host->PreviewNext("hosttest"), 1);  // nothing to preview
    TSimpleConfig::Instance().c_music_repeat = false;
    QCOMPARE(host->SelectAndPreview("hosttest", 0), 1);
    QCOMPARE(host->ShowPreviewPlugin("nobody", 1), 1);
    QCOMPARE(host->GetCurrentIndex(), -1);
    QCOMPARE(host->GetFileCount(), 0);
    QCOMPARE(host->GetSelCount(), 0);
    TListFileRec file;
    std::memset(&file, 0x5A, sizeof file);
    for (int index : {-1, 0}) {
      QCOMPARE(host->GetListFile(index, &file), 1);
      QCOMPARE(host->IsFileSelected(index), 1);
    }
    QCOMPARE(static_cast<unsigned char>(file.filename[0]), 0x5Au);
    TCategoryRec category;
    std::memset(&category, 0x5A, sizeof category);
    QCOMPARE(host->GetSelectedCategory(&category), 1);
    QCOMPARE(static_cast<unsigned char>(category.name[0]), 0x5Au);
    QCOMPARE(int(host->GetViewMode()), 0);
    window->SetMode(Tfrmmain::ListMode::Seed);
    QCOMPARE(int(host->GetViewMode()), 1);
    TSeedFileRec seed;
    QCOMPARE(host->GetSeedFile(0, &seed), 1);
    const char* part = nullptr;
    QCOMPARE(host->GetSeedFilePart(0, 0, &part), 1);
    QVERIFY(part && *part == 0);
    const char* version = nullptr;
    const char* again = nullptr;
    QCOMPARE(host->GetHostVersion(&version), 0);
    QCOMPARE(host->GetHostVersion(&again), 0);
    QCOMPARE(version, again);
    QCOMPARE(QString(version).split('.').size(), 4);
    QCOMPARE(host->GetSplitSize(), 0);
    window->CloseWithoutQuestions();
  }

  // The media plug-in as shipped finds its items where it put them.
  void mediaPluginFitsTheHost() {
    auto window = OpenWindow(MIRVANEL_PROGRAM_PLUGIN_DIR);
    QVERIFY(window);
    QVERIFY(window->Plugins()->Count() >= 1);  // the script plug-in may sit beside it
    QMenu* files = Menu(*window, "pmfiles");
    QMenu* plugin = Menu(*window, "pmplugin");
    QVERIFY(FindItem(files, "이 음악의 가사정보"));
    QVERIFY(FindItem(plugin, "알맹이파일 편집"));
    window->show();
    files->popup(window->mapToGlobal(QPoint(50, 50)));
    QTRY_VERIFY(files->isVisible());
    // Nothing is selected: the music commands are off.
    QVERIFY(!FindItem(files, "이 음악의 가사정보")->isEnabled());
    files->hide();
    window->CloseWithoutQuestions();
  }

  // A plug-in that needs a newer program is refused with a warning box.
  void newerPluginWarnsThroughTheWindow() {
    QTemporaryDir folder;
    std::filesystem::copy_file(MIRVANEL_NEWER_TEST_PLUGIN, folder.filePath("plug_newer.so").toStdString());
    auto window = OpenWindow(folder.path().toStdString(), "1.0.9.0");
    QVERIFY(window);
    QCOMPARE(boxes_.size(), 1);
    QCOMPARE(boxes_[0].first, MessageBoxes::Kind::Warning);
    QCOMPARE(boxes_[0].second, QString("플러그인 \"newer title\" 는(은) 버젼  1.0.10.0  이상이 필요합니다."));
    QCOMPARE(window->Plugins()->Count(), 0);
    window->CloseWithoutQuestions();
  }
};

QTEST_MAIN(HostTest)
#include "HostTest.moc"
