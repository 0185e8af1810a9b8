/*
 * Implements the menu plug-in object the host talks to: reference counting through QueryInterface,
 * AddRef and Release, fixed text answers, and one menu command that opens the manager window.
 * InitMenu registers its command with the host only when SetHost has already stored one.
 * ExecuteCommand parents the window on the application window held in a file-level variable. That
 * variable is shared by every instance in the library, and the destructor restores the value that
 * the first SetApplicationHandle replaced.
 */
#include "plugin/javascript/window/Tpluginimpl.h"

#include "common/RecordText.h"
#include "plugin/javascript/window/Tfrmmain.h"

namespace mirvanel::zentrava {

namespace {

constexpr const char* kName = "plug_zentrava";
constexpr const char* kAuthor = "미르바넬";
constexpr const char* kDescription = "자바스크립트으로 기능확장을 지원하는 플러그인입니다.";
constexpr const char* kRequiredVersion = "1.0.0.0";
constexpr const char* kShortcut = "ctrl+j";

// Qt has no application window per library: the plug-in keeps the one the
// host lent it.
QWidget* applicationWindow = nullptr;

// Answers 0 even when out is null, in which case the pointer is left unwritten.
std::int32_t Text(const char** out, const char* text) {
  if (out) *out = text;
  return 0;
}

// Turns any exception into result 1, so no throw reaches a noexcept entry point, where it would
// end the program through std::terminate.
template <typename F>
std::int32_t Guarded(F&& f) noexcept {
  try {
    return f();
  } catch (...) {
    return 1;
  }
}

}  // namespace

QWidget* Tpluginimpl::ApplicationWindow() { return applicationWindow; }

Tpluginimpl* Tpluginimpl::Create(std::string fileVersion) { return new Tpluginimpl(std::move(fileVersion)); }

Tpluginimpl::Tpluginimpl(std::string fileVersion)
    : iconPixels_(PluginIconPixels()), icon_{kIconSize, kIconSize, iconPixels_.data()} {
  context_.fileVersion = std::move(fileVersion);
}

Tpluginimpl::~Tpluginimpl() {
  commands_.clear();
  // Restores the window saved by the first SetApplicationHandle, so an object that never took one
  // leaves the shared value alone.
  if (tookApplicationWindow_) applicationWindow = savedApplicationWindow_;
}

std::int32_t Tpluginimpl::QueryInterface(const TGUID& iid, void** object) noexcept {
  if (!object) return 1;
  // All three identities hand back the same IMenuPlugin_V1 pointer, with one added reference that
  // the caller must Release.
  if (iid == IUnknown::IID || iid == IBasePlugin::IID || iid == IMenuPlugin_V1::IID) {
    *object = static_cast<IMenuPlugin_V1*>(this);
    AddRef();
    return 0;
  }
  *object = nullptr;
  return 1;
}

std::int32_t Tpluginimpl::AddRef() noexcept { return refs_.add(); }

std::int32_t Tpluginimpl::Release() noexcept {
  // At 0 the object deletes itself; the 0 that is returned means it must not be touched again.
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
// The company answer is the author text.
std::int32_t Tpluginimpl::GetCompany(const char** text) noexcept { return Text(text, kAuthor); }
std::int32_t Tpluginimpl::GetDescription(const char** text) noexcept { return Text(text, kDescription); }
std::int32_t Tpluginimpl::GetFileVersion(const char** text) noexcept {
  // The pointer stays valid only while this object lives and context_.fileVersion is unchanged.
  return Text(text, context_.fileVersion.c_str());
}
std::int32_t Tpluginimpl::GetName(const char** text) noexcept { return Text(text, kName); }
std::int32_t Tpluginimpl::GetTitle(const char** text) noexcept { return Text(text, kTitle); }
const TPluginIcon* Tpluginimpl::GetIcon() noexcept { return &icon_; }
std::int32_t Tpluginimpl::GetRequiredVersion(const char** text) noexcept { return Text(text, kRequiredVersion); }

std::int32_t Tpluginimpl::SetApplicationHandle(QWidget* window) noexcept {
  // Only the first call records the previous value, so repeated calls still restore what was there
  // before this object.
  if (!tookApplicationWindow_) {
    savedApplicationWindow_ = applicationWindow;
    tookApplicationWindow_ = true;
  }
  applicationWindow = window;
  return 0;
}

std::int32_t Tpluginimpl::SetHost(IUnknown* host) noexcept {
  // The host hands its IPluginHost_V1 here; it is not reference counted.
  context_.host = static_cast<IPluginHost_V1*>(host);
  return 0;
}

std::int32_t Tpluginimpl::InitMenu(QMenu* parentMenu, std::uint8_t menuKind) noexcept {
  return Guarded([&] {
    // Other menu kinds are answered with 0 and add nothing; each call with the plug-in kind
    // appends another record.
    if (menuKind != kMenuKindPlugin) return 0;
    pluginMenu_ = parentMenu;
    auto command = std::make_unique<TPluginCommand>();
    *command = TPluginCommand{};
    SetRecordText(command->pluginName, kName, kPluginNameMax);
    command->commandNo = 1;
    command->caption = kTitle;
    command->icon = &icon_;
    command->shortcut = kShortcut;
    command->enabled = 1;
    command->checked = 0;
    // The raw pointer is taken before the move. The unique_ptr in commands_ keeps the record at
    // the same address for as long as the host holds it.
    TPluginCommand* record = command.get();
    commands_.push_back(std::move(command));
    // Without a host, the record is kept but the host is never told of it.
    if (context_.host) context_.host->AddMenuCommand(parentMenu, record);
    return 0;
  });
}

std::int32_t Tpluginimpl::UpdateMenu(QMenu*) noexcept { return 0; }

std::int32_t Tpluginimpl::ExecuteCommand(std::int32_t commandNo) noexcept {
  return Guarded([&] {
    bool known = false;
    // A number never registered here, or any number other than 1, is answered with 0 and does
    // nothing.
    for (const auto& c : commands_) known = known || c->commandNo == commandNo;
    if (!known || commandNo != 1) return 0;
    // A copy, so the window gets the current application window without changing the stored
    // context.
    ZentravaContext context = context_;
    context.applicationWindow = applicationWindow;
    Tfrmmain window(context, applicationWindow);
    window.setWindowTitle(QString("%1 (%2)").arg(QString::fromUtf8(kTitle), QString::fromStdString(context_.fileVersion)));
    // exec blocks until the window closes; the window lives on the stack and is destroyed on
    // return.
    window.exec();
    return 0;
  });
}

}  // namespace mirvanel::zentrava
