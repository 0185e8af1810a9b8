#include "engine/TPluginListInfo.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>

#include "common/ComPtr.h"
#include "common/PluginInterfaces.h"

namespace mirvanel {
namespace {

// A sane upper bound: a larger "icon" is a broken record, not a picture.
constexpr std::int32_t kIconSideMax = 1024;

std::string Text(std::int32_t (IBasePlugin::*getter)(const char**) noexcept, IBasePlugin* plugin) {
  const char* text = nullptr;
  (plugin->*getter)(&text);
  return text ? std::string(text) : std::string();
}

std::string LowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

struct Library {
  void* handle;
  ~Library() {
    if (handle) dlclose(handle);
  }
};

}  // namespace

std::vector<std::string> FindPluginFiles(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir))
      if (fnmatch("plug_*.so", entry->d_name, FNM_CASEFOLD) == 0) names.emplace_back(entry->d_name);
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  for (auto& name : names) name = folder + "/" + name;
  return names;
}

std::optional<TPluginListInfo> ReadPluginListInfo(const std::string& path) {
  // A pipe or folder carrying the name would block or fail inside dlopen.
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  // Kept mapped after dlclose, as the manager keeps its own: code of the
  // library may still run (a thread it started, a static destructor).
  Library library{dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)};
  if (!library.handle) return std::nullopt;
  auto registerPlugin = reinterpret_cast<TRegisterPluginProc>(dlsym(library.handle, kRegisterPluginName));
  if (!registerPlugin) return std::nullopt;
  try {
    IBasePlugin* raw = nullptr;
    registerPlugin(&raw);
    if (!raw) return std::nullopt;
    ComPtr<IBasePlugin> plugin = ComPtr<IBasePlugin>::Adopt(raw);
    TPluginListInfo info;
    info.Title = Text(&IBasePlugin::GetTitle, plugin.get());
    info.FileName = LowerAscii(Text(&IBasePlugin::GetName, plugin.get()) + ".so");
    info.Version = Text(&IBasePlugin::GetFileVersion, plugin.get());
    info.Description = Text(&IBasePlugin::GetDescription, plugin.get());
    info.Author = Text(&IBasePlugin::GetAuthor, plugin.get());
    info.Company = Text(&IBasePlugin::GetCompany, plugin.get());
    info.MinVersion = Text(&IBasePlugin::GetRequiredVersion, plugin.get());
    // The icon belongs to the plug-in: copied before the plug-in goes.
    if (const TPluginIcon* icon = plugin->GetIcon()) {
      if (icon->pixels && icon->width > 0 && icon->height > 0 && icon->width <= kIconSideMax &&
          icon->height <= kIconSideMax) {
        info.iconWidth = icon->width;
        info.iconHeight = icon->height;
        info.iconPixels.assign(icon->pixels, icon->pixels + std::size_t(icon->width) * std::size_t(icon->height));
      }
    }
    return info;
  } catch (...) {
    // Whatever it may have written is not trusted with a Release.
    return std::nullopt;
  }
}

}  // namespace mirvanel
