// A host for the test plug-ins: registers their menu commands with a plug-in
// manager the way the main window does, and answers nothing else.
#pragma once

#include <string>

#include "common/PluginInterfaces.h"
#include "engine/TPluginManager.h"

namespace mirvanel::test {

class FakeHost final : public IPluginHost_V1 {
public:
  explicit FakeHost(TPluginManager& manager) : manager_(manager) {}

  // Only these menus take commands.
  QMenu* const fileMenu = reinterpret_cast<QMenu*>(0x1000);
  QMenu* const pluginMenu = reinterpret_cast<QMenu*>(0x2000);

  // The host lives as long as the window: not reference counted.
  std::int32_t QueryInterface(const TGUID&, void** object) noexcept override {
    if (object) *object = nullptr;
    return 1;
  }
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
  std::int32_t ReadInteger(const char*, const char*, std::int32_t defaultValue) noexcept override { return defaultValue; }
  std::int32_t WriteInteger(const char*, const char*, std::int32_t) noexcept override { return 0; }
  std::int32_t ReadString(const char*, const char*, char* buffer, const char* defaultValue) noexcept override;
  std::int32_t WriteString(const char*, const char*, const char*) noexcept override { return 0; }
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
