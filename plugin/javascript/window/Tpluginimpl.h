// The script plug-in's object: its answers to the host, its one menu command
// and the manager window that command opens. Every entry point runs on the
// host's main thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/PluginInterfaces.h"
#include "common/RefCount.h"
#include "plugin/javascript/window/PluginIcon.h"
#include "plugin/javascript/window/ZentravaContext.h"

namespace mirvanel::zentrava {

class Tfrmmain;

class Tpluginimpl final : public IMenuPlugin_V1 {
public:
  // One reference, for the caller to hand out.
  static Tpluginimpl* Create(std::string fileVersion);

  // The window that parents the plug-in's windows; the library keeps one,
  // as the host lent it last (none once the object that took it is gone).
  static QWidget* ApplicationWindow();

  std::int32_t QueryInterface(const TGUID& iid, void** object) noexcept override;
  std::int32_t AddRef() noexcept override;
  std::int32_t Release() noexcept override;

  std::int32_t GetAuthor(const char** text) noexcept override;
  std::int32_t GetCompany(const char** text) noexcept override;
  std::int32_t GetDescription(const char** text) noexcept override;
  std::int32_t GetFileVersion(const char** text) noexcept override;
  std::int32_t GetName(const char** text) noexcept override;
  std::int32_t GetTitle(const char** text) noexcept override;
  const TPluginIcon* GetIcon() noexcept override;
  std::int32_t GetRequiredVersion(const char** text) noexcept override;
  std::int32_t SetApplicationHandle(QWidget* window) noexcept override;
  std::int32_t SetHost(IUnknown* host) noexcept override;

  std::int32_t InitMenu(QMenu* parentMenu, std::uint8_t menuKind) noexcept override;
  std::int32_t UpdateMenu(QMenu* parentMenu) noexcept override;
  std::int32_t ExecuteCommand(std::int32_t commandNo) noexcept override;

private:
  explicit Tpluginimpl(std::string fileVersion);
  ~Tpluginimpl();

  RefCount refs_;
  ZentravaContext context_;
  std::vector<std::unique_ptr<TPluginCommand>> commands_;
  // The icon's pixels and record live as long as this object: the host keeps
  // the command record's pointer to it.
  std::array<std::uint32_t, kIconSize * kIconSize> iconPixels_;
  TPluginIcon icon_;
  QWidget* savedApplicationWindow_ = nullptr;
  bool tookApplicationWindow_ = false;
  QMenu* pluginMenu_ = nullptr;
};

}  // namespace mirvanel::zentrava
