// A host for the test plug-ins: registers their menu commands with a plug-in
// manager the way the main window does, keeps plug-in settings in a map,
// gives a login address when one is set and, when asked to, a recording
// balloon service.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "common/PluginInterfaces.h"
#include "engine/TPluginManager.h"
#include "tests/media/RecordingBalloon.h"

namespace mirvanel::test {

class FakeHost final : public IPluginHost_V1 {
public:
  explicit FakeHost(TPluginManager& manager) : manager_(manager) {}

  // Only these menus take commands.
  QMenu* const fileMenu = reinterpret_cast<QMenu*>(0x1000);
  QMenu* const pluginMenu = reinterpret_cast<QMenu*>(0x2000);

  // Settings by "section_key"; what the plug-ins wrote, in order.
  std::map<std::string, std::string> settings;
  std::vector<std::string> written;
  // GetApiUrl's answer; empty: not logged in.
  std::string apiUrl;
  // Offered to QueryInterface only when set.
  bool offerBalloon = false;
  RecordingBalloon balloon;
  // Every command registered, in order.
  std::vector<TPluginCommand*> commands;

  int Setting(const std::string& section, const std::string& key, int missing = -1) const;
  void SetSetting(const std::string& section, const std::string& key, std::string value) {
    settings.insert_or_assign(section + "_" + key, std::move(value));
  }

  // The host lives as long as the window: not reference counted.
  std::int32_t QueryInterface(const TGUID& iid, void** object) noexcept override;
  std::int32_t AddRef() noexcept override { return -1; }
  std::int32_t Release() noexcept override { return -1; }

  std::int32_t GetFileCount() noexcept override { return 0; }
  std::int32_t GetSelCount() noexcept override { return 0; }
  std::int32_t GetListFile(std::int32_t, TListFileRec*) noexcept override { return 1; }
  std::int32_t IsFileSelected(std::int32_t) noexcept override { return 1; }
  std::int32_t SelectAndPreview(const char*, std::int32_t) noexcept override { return 1; }
  std::int32_t PreviewNext(const char*) noexcept override { return 1; }
  std::int32_t GetCurrentIndex() noexcept override { return -1; }
  std::uint8_t GetViewMode() noexcept override { return 0; }
  std::int32_t GetApiUrl(const char** url) noexcept override;
  std::int32_t GetSelectedCategory(TCategoryRec*) noexcept override { return 1; }
  std::int32_t GetSeedFile(std::int32_t, TSeedFileRec*) noexcept override { return 1; }
  std::int32_t GetSeedFilePart(std::int32_t, std::int32_t, const char** address) noexcept override;
  std::int32_t ReadInteger(const char* section, const char* key, std::int32_t defaultValue) noexcept override;
  std::int32_t WriteInteger(const char* section, const char* key, std::int32_t value) noexcept override;
  std::int32_t ReadString(const char* section, const char* key, char* buffer, const char* defaultValue) noexcept override;
  std::int32_t WriteString(const char* section, const char* key, const char* value) noexcept override;
  std::int32_t AddMenuCommand(QMenu* parentMenu, TPluginCommand* command) noexcept override;
  std::int32_t RemoveMenuCommand(QMenu*) noexcept override { return 1; }
  std::int32_t ShowPreviewPlugin(const char*, std::uint8_t) noexcept override { return 1; }
  std::int32_t GetHostVersion(const char** version) noexcept override;
  std::int32_t OpenBlogPost(const char*) noexcept override { return 1; }
  std::int32_t GetSplitSize() noexcept override { return 10 * 1048576; }

private:
  TPluginManager& manager_;
};

}  // namespace mirvanel::test
