// The plug-in as the program loads it (plug_fennimo.so through the plug-in
// manager), and the parts of its object that need a seam (the desktop).
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include <filesystem>

#include "common/ComPtr.h"
#include "engine/TPluginManager.h"
#include "plugin/media/core/SearchSite.h"
#include "plugin/media/windows/Tfrmoption.h"
#include "plugin/media/windows/Tpluginimpl.h"
#include "tests/media/FakeMediaHost.h"
#include "tests/media/ModalAnswer.h"
#include "tests/media/QueuedPrompts.h"
#include "tests/media/RecordingDesktop.h"
#include "tests/support/TestSupport.h"

using namespace mirvanel;

namespace {

// Calls the given string getter through a member pointer; a null result becomes an empty string.
std::string Text(IBasePlugin* plugin, std::int32_t (IBasePlugin::*get)(const char**) noexcept) {
  const char* text = nullptr;
  (plugin->*get)(&text);
  return text ? text : "";
}

// The real library loaded by a plug-in manager of a host of the given version.
struct LoadedPlugin {
  // Constructed before manager, which takes its path.
  test::TempDir data;
  // Members are destroyed in reverse order, so manager, plugin, menu and preview all go before
  // host.
  test::FakeMediaHost host;  // outlives the plug-in, which the manager releases last
  TPluginManager manager{data.path()};
  ComPtr<IBasePlugin> plugin;
  ComPtr<IMenuPlugin_V1> menu;
  ComPtr<IPreviewPlugin_V1> preview;
  // The manager's message from LoadPlugin, shown by QVERIFY2 when loading fails.
  std::string loadError;

  explicit LoadedPlugin(const char* hostVersion = "1.1.0.0") {
    manager.SetHostVersion(hostVersion);
    loadError = manager.LoadPlugin(MIRVANEL_FENNIMO_PATH);
    // Leaves plugin empty when the library was refused, which tests check through p.plugin.
    if (manager.Count() != 1) return;
    plugin = manager.GetPlugin(0);
    menu = plugin.query<IMenuPlugin_V1>();
    preview = plugin.query<IPreviewPlugin_V1>();
    // Raw pointer for the host's PreviewRow and PreviewNext callbacks; no reference is taken.
    host.plugin = plugin.get();
    // SetHost must come before InitMenu, or the plug-in would have nowhere to register its
    // commands.
    plugin->SetHost(&host);
    menu->InitMenu(host.fileMenu, kMenuKindFileList);
    menu->InitMenu(host.pluginMenu, kMenuKindPlugin);
  }
  // Settings changed by hand reach the plug-in when it loads them again.
  void Reload() { plugin->SetHost(&host); }
};

}  // namespace

class MediaEntryTest : public QObject {
  Q_OBJECT

private slots:
  void answersAndCommands() {
    LoadedPlugin p;
    QVERIFY2(p.plugin, p.loadError.c_str());
    QVERIFY(p.menu && p.preview);
    QCOMPARE(Text(p.plugin.get(), &IBasePlugin::GetName), std::string("plug_fennimo"));
    QCOMPARE(Text(p.plugin.get(), &IBasePlugin::GetAuthor), std::string("미르바넬"));
    QCOMPARE(Text(p.plugin.get(), &IBasePlugin::GetTitle), std::string("음악(mp3,wma,ogg),이미지 보기 플러그인"));
    // Ties to olderHostsRefuseIt: a host below this version gets no plug-in.
    QCOMPARE(Text(p.plugin.get(), &IBasePlugin::GetRequiredVersion), std::string("1.0.1.1"));
    QCOMPARE(Text(p.plugin.get(), &IBasePlugin::GetFileVersion), std::string(MIRVANEL_VERSION));
    const TPluginIcon* icon = p.plugin->GetIcon();
    QVERIFY(icon && icon->width == 16 && icon->height == 16 && icon->pixels);

    const char* captions[] = {"이 음악의 가사정보", "이 음악의 관련UCC,동영상 검색", "기타 파일보기 설정", "알맹이파일 편집"};
    // InitMenu ran once for each menu kind in LoadedPlugin, and the two calls together yield four
    // commands.
    QCOMPARE(p.host.commands.size(), std::size_t(4));
    for (int no = 1; no <= 4; ++no) {
      TPluginCommand* c = p.host.Command(no);
      QVERIFY(c);
      QCOMPARE(std::string(c->caption), std::string(captions[no - 1]));
      QCOMPARE(std::string(c->pluginName), std::string("plug_fennimo"));
      // Commands 1 and 2 go under the file menu and 3 and 4 under the plug-in menu.
      QCOMPARE(c->menu, no <= 2 ? p.host.fileMenu : p.host.pluginMenu);
      // Each command shares the plug-in's own icon pointer.
      QCOMPARE(c->icon, icon);
      // Every command starts enabled and unchecked, with a non-null but empty shortcut string.
      QVERIFY(c->enabled == 1 && c->checked == 0 && c->shortcut && !*c->shortcut);
    }
    // Nothing is registered for another menu kind.
    QCOMPARE(p.menu->InitMenu(p.host.fileMenu, 2), 0);
    QCOMPARE(p.host.commands.size(), std::size_t(4));
  }

  void olderHostsRefuseIt() {
    LoadedPlugin p("1.0.1.0");
    QVERIFY(!p.plugin);
    LoadedPlugin q("1.0.1.1");
    QVERIFY(q.plugin);
  }

  void kinds_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    // CanPreview's answer, where 0 means the plug-in takes the file; kind and mode are what the
    // plug-in reports afterwards.
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("mode");
    // Each row starts after a CanPreview of a picture: kind 1, mode 0.
    QTest::newRow("song.MP3") << "song.MP3" << "" << "" << 0 << 2 << 0;
    QTest::newRow("photo.jpeg") << "photo.jpeg" << "" << "" << 1 << 0 << 0;
    QTest::newRow(".txt") << "notes.txt" << "" << "" << 1 << 0 << 0;
    // A declined movie still reports kind 1 and mode 1, unlike .txt, which drops back to kind 0.
    QTest::newRow(".avi, default 1") << "clip.avi" << "" << "" << 1 << 1 << 1;
    QTest::newRow(".avi, usemoviedefalut 0") << "clip.avi" << "usemoviedefalut" << "0" << 0 << 1 << 1;
    // The picture list is asked first, so .mp3 in both lists makes the file a picture.
    QTest::newRow("picture over music") << "both.mp3" << "preview_image" << ".jpg;.mp3" << 0 << 1 << 0;
    QTest::newRow("\".mp3;\"") << "song.mp3" << "preview_music" << ".mp3;" << 0 << 2 << 0;
    // Without its dot the extension matches nothing.
    QTest::newRow("\"mp3\"") << "song.mp3" << "preview_music" << "mp3" << 1 << 0 << 0;
    QTest::newRow("\";;\"") << "song" << "preview_music" << ";;" << 1 << 0 << 0;
    // The default flag declines the song but the kind is still music.
    QTest::newRow("usemusicdefalut 1") << "song.ogg" << "usemusicdefalut" << "1" << 1 << 2 << 0;
  }
  void kinds() {
    QFETCH(QString, file);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(int, answer);
    QFETCH(int, kind);
    QFETCH(int, mode);
    LoadedPlugin p;
    QVERIFY(p.plugin);
    // Written before Reload, because the plug-in only reads settings when SetHost runs.
    if (!key.isEmpty()) p.host.settings[key.toStdString()] = value.toStdString();
    p.Reload();
    QCOMPARE(p.preview->CanPreview("start.jpg"), 0);
    QCOMPARE(p.preview->CanPreview(file.toUtf8().constData()), answer);
    QCOMPARE(p.preview->GetPreviewKind(), kind);
    QCOMPARE(p.preview->GetPreviewMode(), mode);
  }

  void updateMenuFollowsTheOneSelectedFile() {
    LoadedPlugin p;
    QVERIFY(p.plugin);
    p.host.settings["preview_music"] = ".mp3";
    p.Reload();
    p.host.rows = {{"cover.jpg"}, {"a.ogg"}, {"b.mp3"}};
    // Reads the enabled flags of the two file-menu commands.
    auto enabled = [&] { return std::make_pair(p.host.Command(1)->enabled, p.host.Command(2)->enabled); };

    p.host.rows[1].selected = p.host.rows[2].selected = true;
    QCOMPARE(p.menu->UpdateMenu(p.host.fileMenu), 0);
    // Two selected files disable both commands.
    QCOMPARE(enabled(), std::make_pair(std::uint8_t(0), std::uint8_t(0)));

    // The fixed list, not preview_music, decides.
    p.host.rows[2].selected = false;
    p.menu->UpdateMenu(p.host.fileMenu);
    QCOMPARE(enabled(), std::make_pair(std::uint8_t(1), std::uint8_t(1)));

    p.host.rows[1].selected = false;
    p.host.rows[0].selected = true;
    // Updating the plug-in menu leaves the file-menu commands as they were.
    p.menu->UpdateMenu(p.host.pluginMenu);  // another menu: untouched
    QCOMPARE(enabled(), std::make_pair(std::uint8_t(1), std::uint8_t(1)));
    p.menu->UpdateMenu(p.host.fileMenu);
    // A picture selected alone disables both commands.
    QCOMPARE(enabled(), std::make_pair(std::uint8_t(0), std::uint8_t(0)));
  }

  void movieErrors() {
    LoadedPlugin p;
    QVERIFY(p.plugin);
    test::TempDir tmp;
    // Creating and then removing the file gives a path that is certain not to exist.
    std::string gone = tmp.file("player");
    test::WriteFile(gone, "");
    std::filesystem::remove(gone);
    struct Case {
      std::string type, program, message;
    } cases[] = {
        {"0", "", "외부 실행파일을 먼저 설정해주세요."},
        {"0", gone, "\"" + gone + "\" 실행파일이 없습니다."},
    };
    for (const Case& c : cases) {
      p.host.settings["movietype"] = c.type;
      p.host.settings["movieexecute"] = c.program;
      p.Reload();
      QString shown;
      // Closes whatever modal appears, recording the text only when it is a message box, which
      // must carry the critical icon.
      test::AnswerNextModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (box) {
          shown = box->text();
          QCOMPARE(box->icon(), QMessageBox::Critical);
        }
        w->close();
      });
      // Preview still answers 0 when it can only report an error.
      QCOMPARE(p.preview->Preview("clip.avi", "http://127.0.0.1:1/?num=1&seed=x"), 0);
      QCOMPARE(shown.toStdString(), c.message);
    }
    // No address: nothing is asked.
    QCOMPARE(p.preview->Preview("clip.avi", nullptr), 0);
  }

  void optionsOkWritesInOrderCancelWritesNothing() {
    LoadedPlugin p;
    QVERIFY(p.plugin);
    QWidget owner;
    // Makes owner the parent the dialog check below expects.
    p.plugin->SetApplicationHandle(&owner);
    p.host.settings["movieexecute"] = "/opt/player/run";

    test::AnswerNextModal([&owner](QWidget* w) {
      QCOMPARE(w->objectName(), QString("Tfrmoption"));
      QCOMPARE(w->windowTitle(), QString("\"음악(mp3,wma,ogg),이미지 보기 플러그인\" 설정하기"));
      QCOMPARE(w->parentWidget(), &owner);  // the host's window owns the plug-in's dialogs
      auto* selectProgram = w->findChild<QPushButton*>("selectprogram");
      // The program button starts disabled because movietype is unset and defaults to 1.
      QVERIFY(selectProgram && !selectProgram->isEnabled());  // movietype 1
      w->findChild<QComboBox*>("movietype")->setCurrentIndex(0);
      QVERIFY(selectProgram->isEnabled());
      // Leading and trailing spaces are written as typed; loading trims them later.
      w->findChild<QLineEdit*>("c_preview_music")->setText(" .mp3;.flac ");
      w->findChild<QCheckBox*>("usemoviedefalut")->setChecked(false);
      w->findChild<QCheckBox*>("moviesavedialog")->setChecked(true);
      test::SaveWindowPicture(w, "media_options");
      w->findChild<QPushButton*>("ok")->click();
    });
    QCOMPARE(p.menu->ExecuteCommand(3), 0);
    // Every setting is written, changed or not, in this fixed order.
    std::vector<std::string> expected = {
        "preview_image=.jpg;.gif;.bmp;.png", "preview_music= .mp3;.flac ", "preview_movie=.wmv;.flv;.avi",
        "usemusicdefalut=0", "useimagedefalut=0", "usemoviedefalut=0", "movietype=0",
        "movieexecute=/opt/player/run", "moviesavedialog=1"};
    QCOMPARE(p.host.writes, expected);
    // Loaded again at once.
    QCOMPARE(p.preview->CanPreview("x.flac"), 0);
    QCOMPARE(p.preview->CanPreview("x.avi"), 0);

    p.host.writes.clear();
    test::AnswerNextModal([](QWidget* w) {
      w->findChild<QLineEdit*>("c_preview_music")->setText(".wav");
      w->findChild<QPushButton*>("cancel")->click();
    });
    p.menu->ExecuteCommand(3);
    // Cancel writes nothing, so .wav stays out of the music list.
    QVERIFY(p.host.writes.empty());
    QCOMPARE(p.preview->CanPreview("x.wav"), 1);
  }

  void programChoiceFillsTheLabel() {
    test::FakeMediaHost host;
    test::QueuedPrompts prompts;
    prompts.choices = {"/usr/local/bin/movieplayer"};
    // Builds the dialog's context directly, with no plug-in loaded.
    fennimo::FennimoContext context;
    context.host = &host;
    context.prompts = &prompts;
    // movietype 0 enables the program button.
    host.WriteInteger("plug_fennimo", "movietype", 0);
    fennimo::Tfrmoption dialog(context, nullptr);
    auto* label = dialog.findChild<QLabel*>("movieexecute");
    QCOMPARE(label->text(), QString());
    // The first click takes the queued path; the second finds the queue empty.
    dialog.findChild<QPushButton*>("selectprogram")->click();
    QCOMPARE(label->text(), QString("/usr/local/bin/movieplayer"));
    dialog.findChild<QPushButton*>("selectprogram")->click();  // cancelled: kept
    QCOMPARE(label->text(), QString("/usr/local/bin/movieplayer"));
    dialog.findChild<QPushButton*>("ok")->click();
    // OK writes the label's text through the host.
    QCOMPARE(host.settings["movieexecute"], std::string("/usr/local/bin/movieplayer"));
  }

  void searchCommandsOpenTheSearchSite() {
    // Records URLs instead of opening them, so the search addresses can be compared.
    auto desktop = std::make_shared<test::RecordingDesktop>();
    fennimo::TpluginimplOptions options;
    options.desktop = desktop;
    options.prompts = std::make_shared<test::QueuedPrompts>();
    test::TempDir work;
    options.workFolder = work.path();
    auto* plugin = fennimo::Tpluginimpl::Create(options);
    test::FakeMediaHost host;
    plugin->SetHost(&host);
    plugin->InitMenu(host.fileMenu, kMenuKindFileList);

    // With nothing selected, no search is opened.
    plugin->ExecuteCommand(1);  // nothing selected
    host.rows = {{"x.mp3"}, {"a b&c.mp3", 0, "", true}, {"z.mp3", 0, "", true}};
    plugin->ExecuteCommand(1);
    plugin->ExecuteCommand(2);
    // Command 3 belongs to the plug-in menu, whose InitMenu never ran here, so it opens nothing.
    plugin->ExecuteCommand(3);  // registered under the other menu, which never came
    std::string base = fennimo::kSearchSite;
    // The first selected row is searched, with space, ampersand and dot escaped as %20, %26 and
    // %2E.
    QCOMPARE(desktop->opened, (std::vector<std::string>{base + "/lyrics/?keyword=a%20b%26c%2Emp3",
                                                         base + "/ucc/?range=0&isrelate=1&keyword=a%20b%26c%2Emp3"}));

    // Music sent to Preview without a docked window plays nowhere.
    QCOMPARE(plugin->CanPreview("a.mp3"), 0);
    plugin->Preview("a.mp3", "http://127.0.0.1:1/");
    // No player window is made, so the song has nowhere to play.
    QVERIFY(!plugin->PlayerWindow());

    // The work files go with the plug-in.
    std::filesystem::create_directories(work.file("plug_fennimo/tmp"));
    test::WriteFile(work.file("plug_fennimo/tmp/left.jpg"), "x");
    // Release ends the plug-in and removes its work folder's files with it.
    plugin->Release();
    QVERIFY(!std::filesystem::exists(work.file("plug_fennimo/tmp/left.jpg")));
  }
};

QTEST_MAIN(MediaEntryTest)
#include "MediaEntryTest.moc"
