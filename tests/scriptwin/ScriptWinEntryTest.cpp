// plug_zentrava.so as the program loads it: from a plug-in folder, through the
// plug-in manager, with the fake host. The library keeps its engine for the
// process, so this program never links the engine itself.
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

#include <filesystem>

#include "common/ComPtr.h"
#include "engine/TPluginManager.h"
#include "tests/plugins/FakeHost.h"
#include "tests/support/TestSupport.h"

using namespace mirvanel;

namespace {

std::string Text(IBasePlugin* plugin, std::int32_t (IBasePlugin::*get)(const char**) noexcept) {
  const char* text = nullptr;
  (plugin->*get)(&text);
  return text ? text : "";
}

// The built library copied into a plug-in folder, one for the whole program:
// the library stays mapped once loaded, as it does in the program.
struct PluginFolder {
  test::TempDir dir;
  std::string folder = dir.path() + "/plugin";
  PluginFolder() {
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(MIRVANEL_ZENTRAVA_PATH, folder + "/plug_zentrava.so");
  }
};

PluginFolder& Files() {
  static PluginFolder files;
  return files;
}

struct Loaded {
  test::TempDir data;
  TPluginManager manager{data.path()};
  test::FakeHost host{manager};
  ComPtr<IBasePlugin> plugin;
  ComPtr<IMenuPlugin_V1> menu;

  explicit Loaded(const std::string& folder) {
    manager.SetHostVersion("1.1.0.0");
    manager.SetFolder(folder);
    manager.LoadPlugins();
    if (manager.Count() != 1) return;
    plugin = manager.GetPlugin(0);
    menu = plugin.query<IMenuPlugin_V1>();
    host.offerBalloon = true;
    host.SetSetting("plug_zentrava", "showalert", "0");
  }
};

// Closes each manager window once it runs modally and tells what it saw.
struct WindowCloser {
  std::vector<QPointer<QDialog>> seen;
  std::vector<QString> titles;
  std::vector<QWidget*> parents;
  std::vector<bool> fresh;
  QTimer timer;
  WindowCloser() {
    timer.setInterval(20);
    QObject::connect(&timer, &QTimer::timeout, [this] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!dialog || dialog->objectName() != "frmmain" || dialog->property("seen").toBool()) return;
      dialog->setProperty("seen", true);
      seen.emplace_back(dialog);
      titles.push_back(dialog->windowTitle());
      parents.push_back(dialog->parentWidget());
      fresh.push_back(dialog->findChild<QTabWidget*>("PageControl1")->count() == 1);
      dialog->close();
    });
    timer.start();
  }
};

}  // namespace

class ScriptWinEntryTest : public QObject {
  Q_OBJECT

private slots:
  void answersTextsAndOneCommand() {
    Loaded p(Files().folder);
    QVERIFY(p.plugin && p.menu);
    QCOMPARE(Text(p.plugin.get(), &IBasePlugin::GetName), std::string("plug_zentrava"));
    QCOMPARE(Text(p.plugin.get(), &IBasePlugin::GetTitle), std::string("자바스크립트 플러그인"));
    QCOMPARE(Text(p.plugin.get(), &IBasePlugin::GetAuthor), std::string("미르바넬"));
    QCOMPARE(Text(p.plugin.get(), &IBasePlugin::GetCompany), std::string("미르바넬"));
    QCOMPARE(Text(p.plugin.get(), &IBasePlugin::GetDescription),
             std::string("자바스크립트으로 기능확장을 지원하는 플러그인입니다."));
    QCOMPARE(Text(p.plugin.get(), &IBasePlugin::GetRequiredVersion), std::string("1.0.0.0"));
    QCOMPARE(Text(p.plugin.get(), &IBasePlugin::GetFileVersion), std::string(MIRVANEL_VERSION));
    const TPluginIcon* icon = p.plugin->GetIcon();
    QVERIFY(icon && icon->width == 16 && icon->height == 16 && icon->pixels);

    QCOMPARE(p.plugin->SetHost(&p.host), 0);
    QCOMPARE(p.menu->InitMenu(p.host.fileMenu, kMenuKindFileList), 0);
    QVERIFY(p.host.commands.empty());
    QCOMPARE(p.menu->InitMenu(p.host.pluginMenu, kMenuKindPlugin), 0);
    QCOMPARE(p.host.commands.size(), std::size_t(1));
    const TPluginCommand* c = p.host.commands[0];
    QCOMPARE(std::string(c->pluginName), std::string("plug_zentrava"));
    QCOMPARE(c->commandNo, 1);
    QCOMPARE(std::string(c->caption), std::string("자바스크립트 플러그인"));
    QCOMPARE(std::string(c->shortcut), std::string("ctrl+j"));
    QCOMPARE(c->enabled, std::uint8_t(1));
    QCOMPARE(c->checked, std::uint8_t(0));
    QCOMPARE(c->menu, p.host.pluginMenu);
    // The command's icon is the object's, not a copy that dies with the call.
    QCOMPARE(c->icon, icon);
    QCOMPARE(c->icon->pixels[0], icon->pixels[0]);
  }

  void runsTheManagerModallyEachTime() {
    Loaded p(Files().folder);
    QVERIFY(p.plugin);
    QWidget owner;
    p.plugin->SetApplicationHandle(&owner);
    p.plugin->SetHost(&p.host);
    p.menu->InitMenu(p.host.pluginMenu, kMenuKindPlugin);

    WindowCloser closer;
    QCOMPARE(p.menu->ExecuteCommand(2), 0);
    QVERIFY(closer.seen.empty());
    QCOMPARE(p.menu->ExecuteCommand(1), 0);
    QCOMPARE(p.menu->ExecuteCommand(1), 0);
    QCOMPARE(closer.seen.size(), std::size_t(2));
    for (std::size_t i = 0; i < 2; ++i) {
      QVERIFY(closer.seen[i].isNull());  // freed when its run ended
      QCOMPARE(closer.titles[i], QString::fromUtf8("자바스크립트 플러그인 (%1)").arg(MIRVANEL_VERSION));
      QCOMPARE(closer.parents[i], &owner);
      QVERIFY(closer.fresh[i]);
    }
    // Not logged in: each run warns at its tab set, and says goodbye there.
    const auto& shown = p.host.balloon.shown;
    QCOMPARE(shown.size(), std::size_t(4));
    QCOMPARE(shown[0].title, std::string("알림"));
    QCOMPARE(shown[0].text,
             std::string("현재 로그인이 되어 있지 않습니다.\r\n일부 스트립트 함수는 작동되지 않을수 있습니다."));
    QCOMPARE(shown[0].timeoutMs, 3000);
    QCOMPARE(shown[0].icon, std::uint8_t(2));
    QCOMPARE(shown[1].text, std::string());
    QCOMPARE(p.host.Setting("plug_zentrava", "frmmainwidth"), 731);
  }

  void forgetsTheApplicationWindowWithTheObject() {
    {
      QWidget owner;
      Loaded p(Files().folder);
      QVERIFY(p.plugin);
      p.plugin->SetApplicationHandle(&owner);
    }
    // The library stays mapped; a new object starts without a parent.
    Loaded q(Files().folder);
    QVERIFY(q.plugin);
    q.plugin->SetHost(&q.host);
    q.menu->InitMenu(q.host.pluginMenu, kMenuKindPlugin);
    q.host.apiUrl = "http://127.0.0.1:1/api";
    WindowCloser closer;
    QCOMPARE(q.menu->ExecuteCommand(1), 0);
    QCOMPARE(closer.parents.size(), std::size_t(1));
    QCOMPARE(closer.parents[0], nullptr);
    // Logged in: only the goodbye balloon.
    QCOMPARE(q.host.balloon.shown.size(), std::size_t(1));
  }
};

QTEST_MAIN(ScriptWinEntryTest)
#include "ScriptWinEntryTest.moc"
