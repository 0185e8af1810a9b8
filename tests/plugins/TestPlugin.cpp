// A plug-in library for the tests: implements every plug-in-side interface
// and logs each call, so a test sees what the host did to it. Built several
// times with TEST_PLUGIN_KIND choosing how RegisterPlugin behaves.
#include <dlfcn.h>

#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/PluginInterfaces.h"
#include "common/RecordText.h"
#include "common/RefCount.h"
#include "platform/ModuleVersion.h"
#include "tests/plugins/TestPluginKinds.h"

using namespace mirvanel;

namespace {

// The name and required-version text that one build of the library reports.
struct Kind {
  const char* name;
  const char* requiredVersion;
};

// Picked at compile time from TEST_PLUGIN_KIND. Every kind not listed answers as "good", and the
// padding in the versions is part of what the host must trim.
constexpr Kind ThisKind() {
  switch (TEST_PLUGIN_KIND) {
    case kTestPluginNewer: return {"newer", " 1.0.10.0 "};
    case kTestPluginExtra: return {"Extra", "1.0.0.0"};
    default: return {"good", "  1.0.0.0 "};
  }
}

// Guards g_log and g_live, since transfer threads call in while the main thread reads.
std::mutex g_mutex;
std::vector<std::string> g_log;
// Objects made and not yet destroyed; read by the host through TestPluginLiveObjects.
int g_live = 0;

void Log(std::string entry) {
  std::lock_guard lock(g_mutex);
  g_log.push_back(std::move(entry));
}

const std::uint32_t kIconPixels[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x00000000};
// Lives for as long as the library is loaded, so the pointer GetIcon returns stays valid after the
// call.
const TPluginIcon kIcon{2, 2, kIconPixels};

// One object behind three interfaces, each base with its own table.
class TestPlugin final : public IMenuPlugin_V1, public IPreviewPlugin_V1, public ITransferPlugin_V1 {
public:
  TestPlugin() {
    Dl_info info{};
    // dladdr on a function of this library gives the file it was loaded from, so each copy reports
    // the version of its own file.
    if (dladdr(reinterpret_cast<const void*>(&ThisKind), &info) && info.dli_fname)
      version_ = ::mirvanel::GetFileVersion(info.dli_fname);
    std::lock_guard lock(g_mutex);
    ++g_live;
  }

  // A null out pointer returns 1 without writing anything. IUnknown and IBasePlugin are answered
  // through the IMenuPlugin_V1 base, so they all give the same pointer.
  std::int32_t QueryInterface(const TGUID& iid, void** object) noexcept override {
    if (!object) return 1;
    if (iid == IUnknown::IID || iid == IBasePlugin::IID || iid == IMenuPlugin_V1::IID)
      *object = static_cast<IMenuPlugin_V1*>(this);
    else if (iid == IPreviewPlugin_V1::IID)
      *object = static_cast<IPreviewPlugin_V1*>(this);
    else if (iid == ITransferPlugin_V1::IID)
      *object = static_cast<ITransferPlugin_V1*>(this);
    else {
      *object = nullptr;
      return 1;
    }
    // Each interface handed out carries its own reference, which the caller must release.
    AddRef();
    return 0;
  }
  std::int32_t AddRef() noexcept override { return refs_.add(); }
  // The object deletes itself when the count reaches zero; the count is returned after the drop.
  std::int32_t Release() noexcept override {
    std::int32_t n = refs_.drop();
    if (n == 0) delete this;
    return n;
  }

  std::int32_t GetAuthor(const char** t) noexcept override { return Text("GetAuthor", t, "tests"); }
  std::int32_t GetCompany(const char** t) noexcept override { return Text("GetCompany", t, "mirvanel"); }
  std::int32_t GetDescription(const char** t) noexcept override { return Text("GetDescription", t, "logs its calls"); }
  std::int32_t GetFileVersion(const char** t) noexcept override { return Text("GetFileVersion", t, version_.c_str()); }
  std::int32_t GetName(const char** t) noexcept override { return Text("GetName", t, ThisKind().name); }
  std::int32_t GetTitle(const char** t) noexcept override {
    // Kept in a member so the returned pointer stays valid after the call, until the next GetTitle
    // or destruction.
    title_ = std::string(ThisKind().name) + " title";
    return Text("GetTitle", t, title_.c_str());
  }
  const TPluginIcon* GetIcon() noexcept override {
    Call("GetIcon");
    return &kIcon;
  }
  std::int32_t GetRequiredVersion(const char** t) noexcept override {
    return Text("GetRequiredVersion", t, ThisKind().requiredVersion);
  }
  std::int32_t SetApplicationHandle(QWidget*) noexcept override { return Call("SetApplicationHandle"); }
  // AddRef comes before Release, so setting the same host again cannot drop its count to zero in
  // between.
  std::int32_t SetHost(IUnknown* host) noexcept override {
    if (host) host->AddRef();
    if (host_) host_->Release();
    host_ = static_cast<IPluginHost_V1*>(host);
    return Call("SetHost");
  }

  // Needs a host and returns 1 without one. Each call makes a command that this object owns,
  // numbers it by its position in commands_ from 1, and returns the host's answer to
  // AddMenuCommand.
  std::int32_t InitMenu(QMenu* parent, std::uint8_t kind) noexcept override {
    try {
      Log("InitMenu " + std::to_string(kind));
      if (!host_) return 1;
      auto& command = commands_.emplace_back(new TPluginCommand{});
      SetRecordText(command->pluginName, ThisKind().name, kPluginNameMax);
      command->commandNo = static_cast<std::int32_t>(commands_.size());
      command->caption = "Run";
      command->enabled = 1;
      return host_->AddMenuCommand(parent, command);
    } catch (...) {
      return 1;
    }
  }
  std::int32_t UpdateMenu(QMenu*) noexcept override { return Call("UpdateMenu"); }
  std::int32_t ExecuteCommand(std::int32_t no) noexcept override { return Call("ExecuteCommand " + std::to_string(no)); }

  std::int32_t GetPreviewMode() noexcept override {
    Call("GetPreviewMode");
    return 0;  // docked
  }
  std::int32_t GetPreviewKind() noexcept override {
    Call("GetPreviewKind");
    return 1;  // pictures
  }
  std::int32_t SetParentWindow(QWidget*) noexcept override { return Call("SetParentWindow"); }
  std::int32_t SetBounds(std::int32_t, std::int32_t, std::int32_t, std::int32_t) noexcept override {
    return Call("SetBounds");
  }
  std::int32_t Preview(const char* fileName, const char*) noexcept override {
    return Call(std::string("Preview ") + (fileName ? fileName : ""));
  }
  std::int32_t CanPreview(const char* fileName) noexcept override {
    std::string name = fileName ? fileName : "";
    Call("CanPreview " + name);
    // Answers 0, meaning it can preview, only for names ending in ".jpg".
    return name.ends_with(".jpg") ? 0 : 1;
  }

  // Called from transfer threads: only the atomic count and the locked log.
  std::int32_t OnUploadData(std::uint8_t**, std::int32_t count, std::uint8_t* skip) noexcept override {
    // Always asks for the block to be skipped; PluginListTest counts these answers.
    if (skip) *skip = 1;
    return Call("OnUploadData " + std::to_string(count));
  }
  std::int32_t OnDownloadData(std::uint8_t**, std::int32_t count, std::uint8_t*) noexcept override {
    return Call("OnDownloadData " + std::to_string(count));
  }

private:
  // Private, so the object is only destroyed through Release reaching zero. The log entry comes
  // before the lock is taken, because Log takes the same non-recursive mutex.
  ~TestPlugin() {
    for (auto* c : commands_) delete c;
    if (host_) host_->Release();
    Log("destroyed");
    std::lock_guard lock(g_mutex);
    --g_live;
  }

  // Logging may throw while allocating, and these methods are noexcept, so a failure is dropped
  // and 0 is still returned.
  static std::int32_t Call(const std::string& entry) noexcept {
    try {
      Log(entry);
    } catch (...) {
    }
    return 0;
  }
  static std::int32_t Text(const char* name, const char** out, const char* text) noexcept {
    if (out) *out = text;
    return Call(name);
  }

  RefCount refs_;
  std::string version_;
  std::string title_;
  // One reference is held through SetHost and given back in the destructor.
  IPluginHost_V1* host_ = nullptr;
  std::vector<TPluginCommand*> commands_;
};

}  // namespace

#if TEST_PLUGIN_KIND != kTestPluginNoExport
// Logs first, so even the kinds that fail leave "RegisterPlugin" in the log. The throwing kind
// lets its exception reach the host. The null kind leaves *plugin as the caller set it.
MIRVANEL_PLUGIN_EXPORT void RegisterPlugin(IBasePlugin** plugin) {
  Log("RegisterPlugin");
  if (TEST_PLUGIN_KIND == kTestPluginThrows) throw std::runtime_error("refuses to register");
  if (TEST_PLUGIN_KIND == kTestPluginNull) return;
  try {
    *plugin = static_cast<IMenuPlugin_V1*>(new TestPlugin);
  } catch (...) {
    *plugin = nullptr;
  }
}
#endif

// For the tests only: what the host did to this copy of the library.
MIRVANEL_PLUGIN_EXPORT void TestPluginReadLog(void (*sink)(void* context, const char* entry), void* context) {
  // The sink runs under the lock, so it must not call back into anything that logs.
  std::lock_guard lock(g_mutex);
  for (const auto& entry : g_log) sink(context, entry.c_str());
}

MIRVANEL_PLUGIN_EXPORT int TestPluginLiveObjects() {
  std::lock_guard lock(g_mutex);
  return g_live;
}
