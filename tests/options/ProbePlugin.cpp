// Plug-in libraries that punish the wrong handling of the plug-in page:
// PROBE_KIND 1 ends the process when handed a host or a window, 2 crashes
// while asked for its title, 3 never answers it.
#include <csignal>
#include <cstdlib>

#include <unistd.h>

#include "common/PluginInterfaces.h"
#include "common/RefCount.h"

using namespace mirvanel;

namespace {

// RegisterPlugin creates one object per call, and its behaviour is chosen by PROBE_KIND when the
// library is built.
class ProbePlugin final : public IBasePlugin {
public:
  std::int32_t QueryInterface(const TGUID& iid, void** object) noexcept override {
    if (!object) return 1;
    *object = nullptr;
    // Answers only IUnknown and IBasePlugin. Any other interface leaves *object null and returns
    // 1.
    if (!(iid == IUnknown::IID || iid == IBasePlugin::IID)) return 1;
    *object = static_cast<IBasePlugin*>(this);
    AddRef();
    return 0;
  }
  std::int32_t AddRef() noexcept override { return refs_.add(); }
  std::int32_t Release() noexcept override {
    const std::int32_t n = refs_.drop();
    // The object deletes itself when the last reference is released. The private destructor means
    // only this can destroy it.
    if (n == 0) delete this;
    return n;
  }
  std::int32_t GetAuthor(const char** t) noexcept override { return Out(t, "probe"); }
  std::int32_t GetCompany(const char** t) noexcept override { return Out(t, "probe"); }
  std::int32_t GetDescription(const char** t) noexcept override { return Out(t, "line one\nline two"); }
  std::int32_t GetFileVersion(const char** t) noexcept override { return Out(t, "9.8.7.6"); }
  // Kind 1 is named "Careful" and every other kind "crashing".
  std::int32_t GetName(const char** t) noexcept override { return Out(t, PROBE_KIND == 1 ? "Careful" : "crashing"); }
  std::int32_t GetTitle(const char** t) noexcept override {
    // Kind 2 crashes and kind 3 blocks for good. pause returns after a handled signal, so the loop
    // waits again.
    if (PROBE_KIND == 2) std::raise(SIGSEGV);
    if (PROBE_KIND == 3)
      for (;;) pause();
    return Out(t, "careful title");
  }
  const TPluginIcon* GetIcon() noexcept override { return nullptr; }
  std::int32_t GetRequiredVersion(const char** t) noexcept override { return Out(t, "1.0.0.0"); }
  // Both calls end the process at once, so a host that calls either loses its process.
  std::int32_t SetApplicationHandle(QWidget*) noexcept override { std::abort(); }
  std::int32_t SetHost(IUnknown*) noexcept override { std::abort(); }

private:
  ~ProbePlugin() = default;
  // Sets *t to the literal only when t is not null, and always reports success.
  static std::int32_t Out(const char** t, const char* text) {
    if (t) *t = text;
    return 0;
  }
  RefCount refs_;
};

}  // namespace

MIRVANEL_PLUGIN_EXPORT void RegisterPlugin(IBasePlugin** plugin) { *plugin = new ProbePlugin; }
