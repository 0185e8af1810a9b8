/*
 * Implements the media plug-in object that the host talks to through its interfaces. The
 * constructor fills the shared context with the work folder and with desktop and prompt seams,
 * using defaults when the options leave these empty. The options keep ownership of the seams while
 * the context holds raw pointers to them. Menu commands reach the host only after SetHost has
 * stored it. InitMenu creates commands 1 to 4, UpdateMenu enables 1 and 2 for a single music file,
 * and ExecuteCommand dispatches them. Host-facing calls that do work run their bodies inside
 * Guarded.
 */
#include "plugin/media/windows/Tpluginimpl.h"

#include <QBoxLayout>
#include <QDialog>
#include <QSpacerItem>

#include <filesystem>

#include "common/RecordText.h"
#include "common/TextHelpers.h"
#include "platform/Folders.h"
#include "platform/widgets/MessageBoxTitle.h"
#include "plugin/media/core/SearchSite.h"
#include "plugin/media/windows/PluginIcon.h"
#include "plugin/media/windows/GuardedCall.h"
#include "plugin/media/windows/Tfrmmain.h"
#include "plugin/media/windows/Tfrmoption.h"
#include "plugin/media/windows/XdgDesktop.h"

namespace mirvanel::fennimo {

namespace {

constexpr const char* kName = "plug_fennimo";
constexpr const char* kAuthor = "미르바넬";
constexpr const char* kDescription = "mp3,wma,ogg 음악파일을 재생하는 플레이어 및 이미지 보기를 지원하는 플러그인입니다.";
constexpr const char* kTitle = "음악(mp3,wma,ogg),이미지 보기 플러그인";
// Kept as released plug-ins have it; the host checks it against its own version.
constexpr const char* kRequiredVersion = "1.0.1.1";
// This path is relative to the work folder, and the destructor deletes the regular files found
// directly in it.
constexpr const char* kWorkFiles = "plug_fennimo/tmp/";

// The pointer handed out is to a string literal, valid for the whole program. The answer is 0 even
// when out is null.
std::int32_t Text(const char** out, const char* text) {
  if (out) *out = text;
  return 0;
}

}  // namespace

Tpluginimpl* Tpluginimpl::Create(TpluginimplOptions options) { return new Tpluginimpl(std::move(options)); }

Tpluginimpl::Tpluginimpl(TpluginimplOptions options) : options_(std::move(options)) {
  if (!options_.desktop) options_.desktop = std::make_shared<XdgDesktop>();
  if (!options_.prompts) options_.prompts = std::make_shared<QtPrompts>();
  std::string folder = options_.workFolder.empty() ? CacheFolder() : options_.workFolder;
  // A trailing slash is added so that appending kWorkFiles yields a path, e.g. "/home/u/cache"
  // becomes "/home/u/cache/".
  if (folder.empty() || folder.back() != '/') folder += '/';
  ForceFolders(folder, 0700);
  context_.workFolder = folder;
  context_.audioLibraryPath = options_.audioLibraryPath;
  context_.desktop = options_.desktop.get();
  context_.prompts = options_.prompts.get();
}

Tpluginimpl::~Tpluginimpl() {
  // data() is null once the player is gone, and deleting null does nothing. The windows are freed
  // before the commands and work files go.
  delete player_.data();
  PictureFree();
  FreeMovieWindow();
  commands_.clear();
  // The error_code overloads keep a missing folder or a failed removal from throwing out of the
  // destructor.
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(context_.workFolder + kWorkFiles, ec))
    if (entry.is_regular_file(ec)) std::filesystem::remove(entry.path(), ec);
  context_.applicationWindow = nullptr;
}

std::int32_t Tpluginimpl::QueryInterface(const TGUID& iid, void** object) noexcept {
  if (!object) return 1;
  // IUnknown and IBasePlugin requests get the IMenuPlugin_V1 base, so those three share one
  // pointer.
  if (iid == IUnknown::IID || iid == IBasePlugin::IID || iid == IMenuPlugin_V1::IID) {
    *object = static_cast<IMenuPlugin_V1*>(this);
  } else if (iid == IPreviewPlugin_V1::IID) {
    *object = static_cast<IPreviewPlugin_V1*>(this);
  } else {
    *object = nullptr;
    return 1;
  }
  // A reference is added for the caller only on success.
  AddRef();
  return 0;
}

std::int32_t Tpluginimpl::AddRef() noexcept { return refs_.add(); }

// At zero the object deletes itself, and only the local count is returned afterwards. The catch
// keeps an exception from leaving this noexcept method.
std::int32_t Tpluginimpl::Release() noexcept {
  std::int32_t n = refs_.drop();
  if (n == 0) {
    try {
      delete this;
    } catch (...) {
    }
  }
  return n;
}

std::int32_t Tpluginimpl::GetAuthor(const char** text) noexcept { return Text(text, kAuthor); }
std::int32_t Tpluginimpl::GetCompany(const char** text) noexcept { return Text(text, kAuthor); }
std::int32_t Tpluginimpl::GetDescription(const char** text) noexcept { return Text(text, kDescription); }
std::int32_t Tpluginimpl::GetFileVersion(const char** text) noexcept {
  // The pointer is into options_, so it stays valid while this object lives.
  return Text(text, options_.fileVersion.c_str());
}
std::int32_t Tpluginimpl::GetName(const char** text) noexcept { return Text(text, kName); }
std::int32_t Tpluginimpl::GetTitle(const char** text) noexcept { return Text(text, kTitle); }
const TPluginIcon* Tpluginimpl::GetIcon() noexcept { return PluginIcon(); }
std::int32_t Tpluginimpl::GetRequiredVersion(const char** text) noexcept { return Text(text, kRequiredVersion); }

std::int32_t Tpluginimpl::SetApplicationHandle(QWidget* window) noexcept {
  context_.applicationWindow = window;
  return 0;
}

std::int32_t Tpluginimpl::SetHost(IUnknown* host) noexcept {
  return Guarded([&] {
    // The host object is not reference counted; it outlives its plug-ins.
    context_.host = static_cast<IPluginHost_V1*>(host);
    // The settings are loaded here because reading them goes through the context, which now holds
    // the host.
    LoadSettings();
    return 0;
  });
}

void Tpluginimpl::LoadSettings() { context_.settings.Load(context_.Store()); }

TFileKind Tpluginimpl::GetFileKind(const std::string& fileName) const {
  return fennimo::GetFileKind(fileName, context_.settings);
}

void Tpluginimpl::AddCommand(QMenu* parentMenu, std::int32_t commandNo, const char* caption) {
  auto command = std::make_unique<TPluginCommand>();
  *command = TPluginCommand{};
  SetRecordText(command->pluginName, kName, kPluginNameMax);
  command->commandNo = commandNo;
  command->caption = caption;
  command->icon = PluginIcon();
  command->shortcut = "";
  command->enabled = 1;
  command->checked = 0;
  // The pointer is taken before the move. The unique_ptr keeps the record at a fixed address, so
  // the host's copy and UpdateMenu's changes to enabled refer to the same record.
  TPluginCommand* record = command.get();
  commands_.push_back(std::move(command));
  // Without a host the command is still kept but never appears in a menu.
  if (context_.host) context_.host->AddMenuCommand(parentMenu, record);
}

std::int32_t Tpluginimpl::InitMenu(QMenu* parentMenu, std::uint8_t menuKind) noexcept {
  return Guarded([&] {
    // A second InitMenu for the same kind adds duplicates, and FindCommand then returns the first.
    if (menuKind == kMenuKindFileList) {
      fileListMenu_ = parentMenu;
      AddCommand(parentMenu, 1, "이 음악의 가사정보");
      AddCommand(parentMenu, 2, "이 음악의 관련UCC,동영상 검색");
    } else if (menuKind == kMenuKindPlugin) {
      pluginMenu_ = parentMenu;
      AddCommand(parentMenu, 3, "기타 파일보기 설정");
      AddCommand(parentMenu, 4, "알맹이파일 편집");
    }
    return 0;
  });
}

TPluginCommand* Tpluginimpl::FindCommand(std::int32_t commandNo) const {
  for (const auto& c : commands_)
    if (c->commandNo == commandNo) return c.get();
  return nullptr;
}

bool Tpluginimpl::FirstSelectedFile(std::string& fileName) const {
  IPluginHost_V1* host = context_.host;
  if (!host) return false;
  std::int32_t count = host->GetFileCount();
  for (std::int32_t i = 0; i < count; ++i) {
    // The first index for which IsFileSelected returns 0 is taken.
    if (host->IsFileSelected(i) != 0) continue;
    TListFileRec record{};
    // A failed read ends the search with false instead of trying the next index.
    if (host->GetListFile(i, &record) != 0) return false;
    fileName = std::string(RecordText(record.filename));
    return true;
  }
  return false;
}

std::int32_t Tpluginimpl::UpdateMenu(QMenu* parentMenu) noexcept {
  return Guarded([&] {
    if (!parentMenu || parentMenu != fileListMenu_) return 0;
    bool music = false;
    std::string name;
    if (context_.host && context_.host->GetSelCount() == 1 && FirstSelectedFile(name)) {
      // A fixed list: the search site knows these, whatever the preview takes.
      std::string ext = LowerCase(ExtractFileExt(name));
      // For example, "Song.MP3" lowers to ".mp3" and counts as music. Any other selection, or more
      // than one file, disables commands 1 and 2.
      music = ext == ".mp3" || ext == ".wma" || ext == ".ogg";
    }
    for (const auto& c : commands_)
      if (c->commandNo == 1 || c->commandNo == 2) c->enabled = music ? 1 : 0;
    return 0;
  });
}

// The encoded file name replaces %s in the query, and the result is appended to the search site.
void Tpluginimpl::OpenSearch(const char* query, const std::string& fileName) {
  std::string keyword;
  URLEncode(fileName, false, keyword);
  context_.desktop->Open(std::string(kSearchSite) + ReplaceAll(query, "%s", keyword));
}

std::int32_t Tpluginimpl::ExecuteCommand(std::int32_t commandNo) noexcept {
  return Guarded([&] {
    // Numbers never registered by InitMenu do nothing and still report 0.
    if (!FindCommand(commandNo)) return 0;
    std::string name;
    switch (commandNo) {
      case 1:
        // The selection is read again here, so the file used is the one selected at execution
        // time.
        if (FirstSelectedFile(name)) OpenSearch(kLyricsQuery, name);
        break;
      case 2:
        if (FirstSelectedFile(name)) OpenSearch(kRelatedVideoQuery, name);
        break;
      case 3:
        ShowOptions();
        break;
      case 4:
        ShowSeedEditor();
        break;
      default:
        break;
    }
    return 0;
  });
}

void Tpluginimpl::ShowOptions() {
  Tfrmoption dialog(context_, context_.applicationWindow);
  dialog.setWindowTitle(QString::fromUtf8("\"%1\" 설정하기").arg(QString::fromUtf8(kTitle)));
  // The dialog sizes itself to its layout, so its title gets room there.
  if (auto* layout = qobject_cast<QBoxLayout*>(dialog.layout()))
    layout->addSpacerItem(new QSpacerItem(TitleBarWidth(dialog.windowTitle()), 0, QSizePolicy::Fixed));
  // Settings are reloaded only on acceptance, so cancelling leaves the context's settings
  // unchanged.
  if (dialog.exec() == QDialog::Accepted) LoadSettings();
}

}  // namespace mirvanel::fennimo
