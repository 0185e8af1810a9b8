// The media plug-in's object: its answers to the host, the menu commands, the
// sorting of previews into kinds, and the windows it shows for them. Every
// entry point runs on the host's main thread.
#pragma once

#include <QPointer>

#include <memory>
#include <string>
#include <vector>

#include "common/PluginInterfaces.h"
#include "common/RefCount.h"
#include "plugin/media/core/FileKind.h"
#include "plugin/media/windows/FennimoContext.h"

namespace mirvanel::fennimo {

class Tfrmimage;
class Tfrmmain;

struct TpluginimplOptions {
  std::string fileVersion;       // GetFileVersion's answer
  std::string audioLibraryPath;  // the sound library beside the plug-in
  std::string workFolder;        // empty: CacheFolder()
  // Empty: the desktop and real dialogs.
  std::shared_ptr<DesktopSeam> desktop;
  std::shared_ptr<PromptSeam> prompts;
};

class Tpluginimpl final : public IMenuPlugin_V1, public IPreviewPlugin_V1 {
public:
  // One reference, for the caller to hand out.
  static Tpluginimpl* Create(TpluginimplOptions options);

  // IUnknown
  std::int32_t QueryInterface(const TGUID& iid, void** object) noexcept override;
  std::int32_t AddRef() noexcept override;
  std::int32_t Release() noexcept override;

  // IBasePlugin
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

  // IMenuPlugin_V1
  std::int32_t InitMenu(QMenu* parentMenu, std::uint8_t menuKind) noexcept override;
  std::int32_t UpdateMenu(QMenu* parentMenu) noexcept override;
  std::int32_t ExecuteCommand(std::int32_t commandNo) noexcept override;

  // IPreviewPlugin_V1
  std::int32_t GetPreviewMode() noexcept override;
  std::int32_t GetPreviewKind() noexcept override;
  std::int32_t SetParentWindow(QWidget* parent) noexcept override;
  std::int32_t SetBounds(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) noexcept override;
  std::int32_t Preview(const char* fileName, const char* url) noexcept override;
  std::int32_t CanPreview(const char* fileName) noexcept override;

  void LoadSettings();
  TFileKind GetFileKind(const std::string& fileName) const;
  const FennimoContext& Context() const { return context_; }
  Tfrmmain* PlayerWindow() const;
  Tfrmimage* PictureWindow() const;

private:
  explicit Tpluginimpl(TpluginimplOptions options);
  ~Tpluginimpl();

  void AddCommand(QMenu* parentMenu, std::int32_t commandNo, const char* caption);
  TPluginCommand* FindCommand(std::int32_t commandNo) const;
  // The first selected file's name, or false when none is.
  bool FirstSelectedFile(std::string& fileName) const;
  void OpenSearch(const char* query, const std::string& fileName);
  void ShowOptions();
  Tfrmmain* Player();

  // Kinds that later windows fill in.
  void PictureSetParent(QWidget* parent);
  void PictureSetBounds(int left, int top, int width, int height);
  void PictureShow(const std::string& fileName, const std::string& url);
  void PictureFree();
  void PreviewMovie(const std::string& fileName, const std::string& url);
  bool MovieWindowOpen() const;
  void StartMovie(const std::string& fileName, const std::string& url);
  void FreeMovieWindow();
  void ShowSeedEditor();

  RefCount refs_;
  TpluginimplOptions options_;
  FennimoContext context_;
  std::vector<std::unique_ptr<TPluginCommand>> commands_;
  QPointer<Tfrmmain> player_;
  QPointer<Tfrmimage> picture_;
  QMenu* fileListMenu_ = nullptr;
  QMenu* pluginMenu_ = nullptr;
  std::int32_t previewMode_ = 0;
  std::int32_t previewKind_ = kKindNone;
  std::string title_;
};

}  // namespace mirvanel::fennimo
