// The host interface handed to every plug-in: the main window's file list,
// folder tree, seed view and preview, the plug-ins' settings in the registry
// store and their menu commands. Owned by the main window and not reference
// counted; it outlives the plug-ins. Every operation runs on the GUI thread.
//
// Texts it hands out (GetApiUrl, GetSeedFilePart, GetHostVersion) are its own
// copies and stay valid until its next call that changes the same text.
#pragma once

#include <cstdint>
#include <string>

#include "common/PluginInterfaces.h"
#include "engine/PluginWarningSink.h"

namespace mirvanel {

class Tfrmmain;

class TPluginHost final : public IPluginHost_V1, public PluginWarningSink {
public:
  // Plug-in settings: values of this key, named section + "_" + key.
  static constexpr const char* kSettingsKey = "software\\mirvanel\\config\\";
  static constexpr std::size_t kSectionMax = 255;  // characters of the section that count

  // hostVersion: the program's file version, "a.b.c.d".
  TPluginHost(Tfrmmain& window, std::string hostVersion);
  ~TPluginHost() override = default;
  TPluginHost(const TPluginHost&) = delete;
  TPluginHost& operator=(const TPluginHost&) = delete;

  // The registry path of a plug-in setting.
  static std::string SettingPath(const char* section, const char* key);

  // True while OpenBlogPost waits for the blog: the window must not go away
  // under the plug-in that called it, so a close asked for meanwhile is
  // deferred until the call returns.
  bool Waiting() const { return waiting_; }
  void CloseWhenDone() { closeWhenDone_ = true; }

  // The plug-in manager's warnings: a warning box on the window.
  void ShowWarning(const std::string& text) override;

  std::int32_t QueryInterface(const TGUID& iid, void** object) noexcept override;
  std::int32_t AddRef() noexcept override { return -1; }
  std::int32_t Release() noexcept override { return -1; }

  std::int32_t GetFileCount() noexcept override;
  std::int32_t GetSelCount() noexcept override;
  std::int32_t GetListFile(std::int32_t index, TListFileRec* record) noexcept override;
  std::int32_t IsFileSelected(std::int32_t index) noexcept override;
  std::int32_t SelectAndPreview(const char* pluginName, std::int32_t index) noexcept override;
  std::int32_t PreviewNext(const char* pluginName) noexcept override;
  std::int32_t GetCurrentIndex() noexcept override;
  std::uint8_t GetViewMode() noexcept override;
  std::int32_t GetApiUrl(const char** url) noexcept override;
  std::int32_t GetSelectedCategory(TCategoryRec* record) noexcept override;
  std::int32_t GetSeedFile(std::int32_t index, TSeedFileRec* record) noexcept override;
  std::int32_t GetSeedFilePart(std::int32_t index, std::int32_t part, const char** address) noexcept override;
  std::int32_t ReadInteger(const char* section, const char* key, std::int32_t defaultValue) noexcept override;
  std::int32_t WriteInteger(const char* section, const char* key, std::int32_t value) noexcept override;
  std::int32_t ReadString(const char* section, const char* key, char* buffer, const char* defaultValue) noexcept override;
  std::int32_t WriteString(const char* section, const char* key, const char* value) noexcept override;
  std::int32_t AddMenuCommand(QMenu* parentMenu, TPluginCommand* command) noexcept override;
  std::int32_t RemoveMenuCommand(QMenu* menu) noexcept override;
  std::int32_t ShowPreviewPlugin(const char* pluginName, std::uint8_t show) noexcept override;
  std::int32_t GetHostVersion(const char** version) noexcept override;
  std::int32_t OpenBlogPost(const char* postId) noexcept override;
  std::int32_t GetSplitSize() noexcept override;

private:
  Tfrmmain& window_;
  const std::string hostVersion_;
  std::string apiUrl_;
  std::string seedPart_;
  bool waiting_ = false;
  bool closeWhenDone_ = false;
};

}  // namespace mirvanel
