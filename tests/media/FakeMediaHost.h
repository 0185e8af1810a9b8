// A host for the media plug-in's tests, until the program's own host exists:
// a file list with a selection and a current index, a settings map, the menu
// records, the balloon and seed-reader services, and SelectAndPreview /
// PreviewNext calling back into the plug-in the way the program's preview does.
// Not reference counted, like the program's host. Used on one thread.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/PluginInterfaces.h"
#include "tests/media/RecordingBalloon.h"

namespace mirvanel::test {

struct FakeRow {
  FakeRow(std::string n, std::int64_t s = 0, std::string u = {}, bool sel = false)
      : name(std::move(n)), size(s), url(std::move(u)), selected(sel) {}
  std::string name;
  std::int64_t size = 0;
  std::string url;  // what Preview gets
  bool selected = false;
};

class FakeMediaHost final : public IPluginHost_V1 {
public:
  QMenu* const fileMenu = reinterpret_cast<QMenu*>(0x1000);
  QMenu* const pluginMenu = reinterpret_cast<QMenu*>(0x2000);

  std::vector<FakeRow> rows;
  std::int32_t currentIndex = -1;
  bool musicRepeat = true;  // the host's auto-next option
  std::string hostVersion = "1.1.0.0";
  // "key" -> value; every value is in the plug-in's one section here.
  std::map<std::string, std::string> settings;
  std::vector<std::string> writes;  // "key=value" in the order they came
  std::vector<TPluginCommand*> commands;
  RecordingBalloon balloon;
  bool offerBalloon = true;
  // Where docked previews go, and the plug-in that previews (no reference held).
  QWidget* previewArea = nullptr;
  IBasePlugin* plugin = nullptr;
  std::vector<std::string> previews;  // file names the host previewed
  int previewNextCalls = 0;

  TPluginCommand* Command(std::int32_t commandNo) const;
  // The preview of one row as the program starts it: CanPreview, the mode,
  // the docking, then Preview. 0 when the plug-in took it.
  std::int32_t PreviewRow(std::int32_t index);

  std::int32_t QueryInterface(const TGUID& iid, void** object) noexcept override;
  std::int32_t AddRef() noexcept override { return -1; }
  std::int32_t Release() noexcept override { return -1; }

  std::int32_t GetFileCount() noexcept override { return static_cast<std::int32_t>(rows.size()); }
  std::int32_t GetSelCount() noexcept override;
  std::int32_t GetListFile(std::int32_t index, TListFileRec* record) noexcept override;
  std::int32_t IsFileSelected(std::int32_t index) noexcept override;
  std::int32_t SelectAndPreview(const char* pluginName, std::int32_t index) noexcept override;
  std::int32_t PreviewNext(const char* pluginName) noexcept override;
  std::int32_t GetCurrentIndex() noexcept override { return currentIndex; }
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
  bool Suits(std::int32_t index, const char* pluginName);
  void Select(std::int32_t index);
  std::int32_t lastCommandId_ = 0;
};

}  // namespace mirvanel::test
