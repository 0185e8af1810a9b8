// A plug-in that drives the window's plug-in host for real: it adds commands
// to both menus (with a sub-menu two levels deep), keeps settings through the
// host, and logs what the host does to it. Built twice: "hosttest", and
// "thrower", whose menu calls throw (built so that the exception leaves the
// plug-in, as a library not built from our header could let it).
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/PluginInterfaces.h"
#include "common/RecordText.h"
#include "common/RefCount.h"

using namespace mirvanel;

namespace {

#ifdef HOST_TEST_THROWER
// Used as the plug-in's name and title, as the settings section it reads and writes through the
// host, and as the plug-in name copied into each command record.
constexpr const char* kName = "thrower";
#else
constexpr const char* kName = "hosttest";
#endif

// Every read, append and clear of g_log takes this lock, including the exported HostTestReadLog
// and HostTestClearLog.
std::mutex g_mutex;
std::vector<std::string> g_log;

void Log(std::string entry) {
  std::lock_guard lock(g_mutex);
  g_log.push_back(std::move(entry));
}

// A 2×2 icon in row order; the first value is the pixel the test reads back at (0, 0) of the "Run"
// item's icon.
const std::uint32_t kIconPixels[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
const TPluginIcon kIcon{2, 2, kIconPixels};

class HostTestPlugin;
// The plug-in object the exported test functions go through; when it is null they answer null or
// -1.
HostTestPlugin* g_live = nullptr;

class HostTestPlugin final : public IMenuPlugin_V1, public IPreviewPlugin_V1 {
public:
  // The newest object replaces any earlier one; the destructor clears g_live only while it still
  // points here.
  HostTestPlugin() { g_live = this; }

  // IUnknown, IBasePlugin and IMenuPlugin_V1 all return the same base pointer. The preview IID
  // returns the other base, which is a different address. A null out-pointer or an unknown IID
  // answers 1, and only a success adds a reference.
  std::int32_t QueryInterface(const TGUID& iid, void** object) noexcept override {
    if (!object) return 1;
    if (iid == IUnknown::IID || iid == IBasePlugin::IID || iid == IMenuPlugin_V1::IID)
      *object = static_cast<IMenuPlugin_V1*>(this);
    else if (iid == IPreviewPlugin_V1::IID)
      *object = static_cast<IPreviewPlugin_V1*>(this);
    else {
      *object = nullptr;
      return 1;
    }
    AddRef();
    return 0;
  }
  std::int32_t AddRef() noexcept override { return refs_.add(); }
  std::int32_t Release() noexcept override {
    // The count is kept in a local, so nothing is read from the object after delete this.
    std::int32_t n = refs_.drop();
    if (n == 0) delete this;
    return n;
  }

  std::int32_t GetAuthor(const char** t) noexcept override { return Text(t, "tests"); }
  std::int32_t GetCompany(const char** t) noexcept override { return Text(t, "mirvanel"); }
  std::int32_t GetDescription(const char** t) noexcept override { return Text(t, "drives the host"); }
  std::int32_t GetFileVersion(const char** t) noexcept override { return Text(t, "1.0.0.0"); }
  std::int32_t GetName(const char** t) noexcept override { return Text(t, kName); }
  std::int32_t GetTitle(const char** t) noexcept override { return Text(t, kName); }
  const TPluginIcon* GetIcon() noexcept override { return &kIcon; }
  std::int32_t GetRequiredVersion(const char** t) noexcept override { return Text(t, "1.0.0.0"); }
  std::int32_t SetApplicationHandle(QWidget* window) noexcept override {
    Log(window ? "SetApplicationHandle" : "SetApplicationHandle null");
    return 0;
  }
  std::int32_t SetHost(IUnknown* host) noexcept override {
    // Not reference counted: kept as it is, never released.
    host_ = static_cast<IPluginHost_V1*>(host);
    Log("SetHost");
    char buffer[kReadStringBufferSize];
    // If nothing is stored under this plug-in's "greeting" key, the default applies and the log
    // line reads "greeting hello", the third entry the start-up test expects.
    host_->ReadString(kName, "greeting", buffer, "hello");
    Log(std::string("greeting ") + buffer);
    return 0;
  }

  std::int32_t InitMenu(QMenu* parent, std::uint8_t kind) noexcept override {
    Log("InitMenu " + std::to_string(kind));
    // Logged before this check, so the test still sees "InitMenu n" even when SetHost never ran.
    if (!host_) return 1;
#ifdef HOST_TEST_THROWER
    if (kind == kMenuKindPlugin) Add(parent, 1, "Throw");
#else
    if (kind == kMenuKindFileList) {
      // The parent is kept so UpdateMenu can tell the two root menus apart by pointer.
      filesMenu_ = parent;
      Add(parent, 1, "Files item");
      // Command(1)->menu is the handle the host put into record 1; children are added under it, so
      // record 1 must be added first.
      Add(Command(1)->menu, 2, "Files child");
    } else {
      pluginMenu_ = parent;
      Add(parent, 3, "Run", "ctrl+j", &kIcon);
      Add(parent, 4, "Group");
      // Builds the chain Group (4) > Inner (5) > Deep (6), which the tests use for nested handles
      // and removal.
      Add(Command(4)->menu, 5, "Inner");
      Add(Command(5)->menu, 6, "Deep");
    }
#endif
    return 0;
  }

  std::int32_t UpdateMenu(QMenu* parent) noexcept override {
#ifdef HOST_TEST_THROWER
    // For any non-null parent the thrower throws before logging; the test looks for this text in
    // the debug log.
    if (parent) throw std::runtime_error("thrown while the menu opens");
#endif
    Log(parent == filesMenu_ ? "UpdateMenu files" : parent == pluginMenu_ ? "UpdateMenu plugin" : "UpdateMenu other");
    // Only the plug-in menu's records change: Run becomes "Run now" and checked, and Group is
    // disabled. The test then checks that the open menu follows them.
    if (parent == pluginMenu_) {
      if (TPluginCommand* run = Command(3)) {
        run->caption = "Run now";
        run->checked = 1;
      }
      if (TPluginCommand* group = Command(4)) group->enabled = 0;
    }
    return 0;
  }

  std::int32_t ExecuteCommand(std::int32_t no) noexcept override {
#ifdef HOST_TEST_THROWER
    // Any non-zero number throws; the thrower's only command is number 1.
    if (no) throw std::runtime_error("thrown by a command");
#endif
    Log("ExecuteCommand " + std::to_string(no));
    // Read, add one, write: triggering "Files child" (2) and then "Run" (3) leaves "runs" at 2.
    host_->WriteInteger(kName, "runs", host_->ReadInteger(kName, "runs", 0) + 1);
    return 0;
  }

  std::int32_t GetPreviewMode() noexcept override { return 0; }
  std::int32_t GetPreviewKind() noexcept override { return 2; }
  std::int32_t SetParentWindow(QWidget*) noexcept override { return 0; }
  std::int32_t SetBounds(std::int32_t, std::int32_t, std::int32_t, std::int32_t) noexcept override { return 0; }
  std::int32_t Preview(const char* fileName, const char*) noexcept override {
    Log(std::string("Preview ") + (fileName ? fileName : ""));
    return 0;
  }
  // Takes nothing: every search for a next item runs out.
  std::int32_t CanPreview(const char* fileName) noexcept override {
    Log(std::string("CanPreview ") + (fileName ? fileName : ""));
    // 1 means "no", so every row is refused. With two rows each offered twice, the test counts 4
    // entries.
    return 1;
  }

  IPluginHost_V1* Host() const { return host_; }
  TPluginCommand* Command(std::int32_t no) const {
    // Linear search that returns the first record with this number. Several refused "Nowhere" adds
    // under 10 all leave commandId 0, so the first one found still shows 0.
    for (auto* c : commands_)
      if (c->commandNo == no) return c;
    return nullptr;
  }
  // As the plug-in would: a new record under parent.
  TPluginCommand* Add(QMenu* parent, std::int32_t no, const char* caption, const char* shortcut = nullptr,
                      const TPluginIcon* icon = nullptr, std::int32_t* result = nullptr) {
    auto* c = new TPluginCommand{};
    SetRecordText(c->pluginName, kName, kPluginNameMax);
    c->commandNo = no;
    c->caption = caption;
    c->shortcut = shortcut;
    c->icon = icon;
    c->enabled = 1;
    // The record is kept before the host answers, so a refused record can still be found by
    // Command. The plug-in frees every record in its destructor.
    commands_.push_back(c);
    const std::int32_t r = host_->AddMenuCommand(parent, c);
    if (result) *result = r;
    return c;
  }

private:
  // Private, so the object is deleted only through Release.
  ~HostTestPlugin() {
    for (auto* c : commands_) delete c;
    if (g_live == this) g_live = nullptr;
  }
  static std::int32_t Text(const char** out, const char* text) noexcept {
    if (out) *out = text;
    return 0;
  }

  RefCount refs_;
  IPluginHost_V1* host_ = nullptr;
  QMenu* filesMenu_ = nullptr;
  QMenu* pluginMenu_ = nullptr;
  std::vector<TPluginCommand*> commands_;
};

}  // namespace

MIRVANEL_PLUGIN_EXPORT void RegisterPlugin(IBasePlugin** plugin) {
  try {
    *plugin = static_cast<IMenuPlugin_V1*>(new HostTestPlugin);
  } catch (...) {
    *plugin = nullptr;
  }
}

// For the tests: the live plug-in object's view of the host.
MIRVANEL_PLUGIN_EXPORT IPluginHost_V1* HostTestHost() { return g_live ? g_live->Host() : nullptr; }

MIRVANEL_PLUGIN_EXPORT TPluginCommand* HostTestCommand(std::int32_t no) {
  return g_live ? g_live->Command(no) : nullptr;
}

// Adds command no under parent through the host; the host's answer.
MIRVANEL_PLUGIN_EXPORT std::int32_t HostTestAdd(QMenu* parent, std::int32_t no, const char* caption) {
  // -1 means no live plug-in, apart from the host's own answers of 0 and 1.
  if (!g_live) return -1;
  std::int32_t result = -1;
  g_live->Add(parent, no, caption, nullptr, nullptr, &result);
  return result;
}

MIRVANEL_PLUGIN_EXPORT void HostTestReadLog(void (*sink)(void* context, const char* entry), void* context) {
  // The sink runs while the lock is held. Calling HostTestReadLog or HostTestClearLog from inside
  // it would block on this non-recursive mutex.
  std::lock_guard lock(g_mutex);
  for (const auto& entry : g_log) sink(context, entry.c_str());
}

MIRVANEL_PLUGIN_EXPORT void HostTestClearLog() {
  std::lock_guard lock(g_mutex);
  g_log.clear();
}
