// The contract as the test plug-in keeps it, seen from the host's side.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "common/ComPtr.h"
#include "common/RecordText.h"
#include "engine/TPluginManager.h"
#include "tests/plugins/FakeHost.h"
#include "tests/plugins/TestPluginLibrary.h"
#include "tests/support/TestSupport.h"

using namespace mirvanel;

namespace {

class TestPluginTest : public ::testing::Test {
protected:
  // Each test starts with one "good" plug-in loaded as index 0, with the fixture holding its own
  // reference.
  void SetUp() override {
    path = dir.file("plug_good.so");
    test::PlaceTestPlugin("good", path);
    // Kept in an optional so a test can destroy the manager before the fixture ends.
    manager.emplace(data.path());
    manager->SetHostVersion("1.0.0.0");
    ASSERT_EQ(manager->LoadPlugin(path), "");
    plugin = manager->GetPlugin(0);
    ASSERT_TRUE(plugin);
  }

  // The count now, read through AddRef and Release.
  static std::int32_t References(IUnknown* object) {
    // AddRef returns the new count, so the count before the call is one less.
    std::int32_t n = object->AddRef();
    object->Release();
    return n - 1;
  }

  test::TempDir dir;
  test::TempDir data;
  std::string path;
  std::optional<TPluginManager> manager;
  ComPtr<IBasePlugin> plugin;
};

template <class T>
IUnknown* AsUnknown(void* p) {
  return static_cast<T*>(p);
}

}  // namespace

TEST_F(TestPluginTest, AnswersItsOwnInterfacesWithANewReference) {
  struct Case {
    const char* what;
    TGUID iid;
    IUnknown* (*asUnknown)(void*);
  };
  const Case cases[] = {
      {"IUnknown", IUnknown::IID, AsUnknown<IUnknown>},
      {"IBasePlugin", IBasePlugin::IID, AsUnknown<IBasePlugin>},
      {"IMenuPlugin_V1", IMenuPlugin_V1::IID, AsUnknown<IMenuPlugin_V1>},
      {"IPreviewPlugin_V1", IPreviewPlugin_V1::IID, AsUnknown<IPreviewPlugin_V1>},
      {"ITransferPlugin_V1", ITransferPlugin_V1::IID, AsUnknown<ITransferPlugin_V1>},
  };
  for (const auto& c : cases) {
    std::int32_t before = References(plugin.get());
    void* out = nullptr;
    ASSERT_EQ(plugin->QueryInterface(c.iid, &out), 0) << c.what;
    ASSERT_NE(out, nullptr) << c.what;
    EXPECT_EQ(References(plugin.get()), before + 1) << c.what;
    // Release returns the count after the drop, which should be back where it started.
    EXPECT_EQ(c.asUnknown(out)->Release(), before) << c.what;
  }
  // Each interface reaches the same object through its own table.
  auto preview = plugin.query<IPreviewPlugin_V1>();
  ASSERT_TRUE(preview);
  const char* name = nullptr;
  EXPECT_EQ(preview->GetName(&name), 0);
  EXPECT_STREQ(name, "good");
  EXPECT_EQ(preview->CanPreview("a.jpg"), 0);
  EXPECT_EQ(preview->CanPreview("a.txt"), 1);
}

TEST_F(TestPluginTest, RefusesOtherGuidsWithANullOutValue) {
  const TGUID others[] = {IPluginHost_V1::IID, IballoonPlugin_V1::IID, IPlaceStore_V1::IID,
                          MakeGuid("{01234567-89AB-CDEF-0123-456789ABCDEF}")};
  std::int32_t before = References(plugin.get());
  for (const auto& iid : others) {
    int sentinel = 0;
    void* out = &sentinel;
    // The sentinel shows out is really overwritten with null on refusal, and the unchanged count
    // below shows no reference leaked.
    EXPECT_EQ(plugin->QueryInterface(iid, &out), 1);
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(plugin.query<IballoonPlugin_V1>());
  }
  EXPECT_EQ(References(plugin.get()), before);
}

TEST_F(TestPluginTest, GettersHandOutTextsAndAnswerZero) {
  using Getter = std::int32_t (IBasePlugin::*)(const char**) noexcept;
  const Getter getters[] = {&IBasePlugin::GetAuthor,   &IBasePlugin::GetCompany, &IBasePlugin::GetDescription,
                            &IBasePlugin::GetFileVersion, &IBasePlugin::GetName,    &IBasePlugin::GetTitle,
                            &IBasePlugin::GetRequiredVersion};
  for (auto getter : getters) {
    for (int call = 0; call < 2; ++call) {
      const char* text = nullptr;
      // Each getter is called twice, to show a second call hands out text again.
      EXPECT_EQ((plugin.get()->*getter)(&text), 0);
      EXPECT_NE(text, nullptr);
    }
  }
  // The library reads its own version from its file.
  const char* version = nullptr;
  plugin->GetFileVersion(&version);
  // The test library is built with the project's version, so reading its own file gives that.
  EXPECT_STREQ(version, MIRVANEL_PROJECT_VERSION);
  const TPluginIcon* icon = plugin->GetIcon();
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->width, 2);
  EXPECT_EQ(icon->pixels[0], 0xFFFF0000u);
}

TEST_F(TestPluginTest, RegisteredReferenceIsAdoptedSoReleasingFreesThePlugin) {
  // The manager holds the one reference RegisterPlugin handed back, and the
  // fixture holds one of its own.
  EXPECT_EQ(References(plugin.get()), 2);
  plugin.reset();
  // Only the manager's reference keeps the object alive now.
  EXPECT_EQ(test::TestPluginLiveObjects(path), 1);
  {
    TPluginManager other{data.path()};
    std::string second = dir.file("plug_second.so");
    test::PlaceTestPlugin("good", second);
    other.SetHostVersion("1.0.0.0");
    ASSERT_EQ(other.LoadPlugin(second), "");
    EXPECT_EQ(test::TestPluginLiveObjects(second), 1);
    // Destroyed here: its plug-in goes with it, its library stays mapped.
  }
  // 0 rather than -1: the object went with the manager, while the library stays loaded.
  EXPECT_EQ(test::TestPluginLiveObjects(dir.file("plug_second.so")), 0);
  auto log = test::TestPluginLog(dir.file("plug_second.so"));
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.front(), "RegisterPlugin");
  EXPECT_EQ(log.back(), "destroyed");
}

TEST_F(TestPluginTest, MenuCommandsGetIdsFromTheManager) {
  test::FakeHost host(*manager);
  EXPECT_EQ(plugin->SetApplicationHandle(nullptr), 0);
  EXPECT_EQ(plugin->SetHost(&host), 0);
  auto menus = plugin.query<IMenuPlugin_V1>();
  ASSERT_TRUE(menus);
  // The ids come from the manager's counter, so the two menus get commands 1 and 2.
  EXPECT_EQ(menus->InitMenu(host.fileMenu, kMenuKindFileList), 0);
  EXPECT_EQ(menus->InitMenu(host.pluginMenu, kMenuKindPlugin), 0);
  // A menu that is not the host's: refused, and no id spent.
  EXPECT_EQ(menus->InitMenu(reinterpret_cast<QMenu*>(0x3000), kMenuKindPlugin), 1);

  TPluginCommand* first = manager->FindCommand(1);
  TPluginCommand* second = manager->FindCommand(2);
  ASSERT_TRUE(first && second);
  // No third id, so the refused menu did not spend one.
  EXPECT_EQ(manager->FindCommand(3), nullptr);
  EXPECT_EQ(first->menu, host.fileMenu);
  EXPECT_EQ(second->menu, host.pluginMenu);
  EXPECT_EQ(RecordText(second->pluginName), "good");
  // commandNo is the plug-in's own number; 2 is the second command it made.
  EXPECT_EQ(menus->ExecuteCommand(second->commandNo), 0);

  auto log = test::TestPluginLog(path);
  for (const char* entry : {"SetApplicationHandle", "SetHost", "InitMenu 0", "InitMenu 1", "ExecuteCommand 2"})
    EXPECT_NE(std::find(log.begin(), log.end(), entry), log.end()) << entry;

  // The host outlives its plug-ins, which release it as they go.
  menus.reset();
  plugin.reset();
  // The references are dropped before the manager goes, so the object is freed and releases the
  // host, which outlives it.
  manager.reset();
  EXPECT_EQ(test::TestPluginLiveObjects(path), 0);
}
