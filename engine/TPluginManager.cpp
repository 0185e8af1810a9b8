#include "engine/TPluginManager.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <fstream>
#include <initializer_list>

#include "engine/VersionNumber.h"
#include "platform/FileIO.h"
#include "platform/Folders.h"
#include "platform/ModuleVersion.h"

namespace mirvanel {
namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// File names are bytes: only ASCII letters change, so a name that is not
// UTF-8 keeps every byte.
std::string LowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = LowerAscii(c);
  return out;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return LowerAscii(x) == LowerAscii(y);
         });
}

// Blanks and control characters at both ends go, as plug-ins pad their texts.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

// The program's messages carry "%s" placeholders, filled in order.
std::string Format(std::string_view pattern, std::initializer_list<std::string_view> args) {
  std::string out;
  auto arg = args.begin();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's' && arg != args.end()) {
      out += *arg++;
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

std::string RunningExecutable() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
  return n > 0 ? std::string(buf, std::size_t(n)) : std::string();
}

// Lines without their CR LF (or bare LF); none when the file is missing.
// False when the file exists but cannot be read (a missing one is empty).
bool ReadLines(const std::string& path, std::vector<std::string>& lines) {
  lines.clear();
  std::string bytes;
  if (!ReadWholeFile(path, bytes, true)) return false;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    std::string line = bytes.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return true;
}

// A crash or a full disk halfway through never leaves a cut list behind.
bool WriteLines(const std::string& path, const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return WriteFileAtomic(path, text, 0644);
}

bool HasLineBreakOrTab(std::string_view s) { return s.find_first_of("\t\r\n") != std::string_view::npos; }

std::string OutText(std::int32_t (IBasePlugin::*getter)(const char**) noexcept, IBasePlugin* plugin) {
  const char* text = nullptr;
  (plugin->*getter)(&text);
  return text ? std::string(text) : std::string();
}

}  // namespace

TPluginManager::TPluginManager(std::string dataFolder)
    : dataFolder_(dataFolder.empty() ? DataFolder() : std::move(dataFolder)),
      hostVersion_(GetFileVersion(RunningExecutable())),
      plugins_(std::make_shared<const TPluginList>()) {
  std::vector<std::string> lines;
  const bool read = ReadLines(DataFile(kSwitchedOffFile), lines);
  for (auto& line : lines) {
    std::string_view name = Trim(line);
    if (!name.empty()) SetSwitchedOff(name, true);
  }
  switchedOffUnread_ = !read;
  LoadPreferPreview();
}

TPluginManager::~TPluginManager() {
  std::shared_ptr<const TPluginList> plugins;
  {
    std::lock_guard lock(listMutex_);
    plugins = std::move(plugins_);
  }
  plugins.reset();
  commands_.clear();
  // A list that could not be read stays as it is unless the user changed it:
  // writing the empty list would lose every entry the file still holds.
  if (!switchedOffUnread_) SaveSwitchedOff();
  if (!preferPreviewUnread_) SavePreferPreview();
}

std::string TPluginManager::Folder() const {
  std::string folder = folder_.empty() ? ProgramFolder() + "/plugin" : folder_;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

void TPluginManager::LoadPlugins() {
  const std::string folder = Folder();
  std::vector<std::string> found;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir))
      if (fnmatch("plug_*.so", entry->d_name, FNM_CASEFOLD) == 0) found.emplace_back(entry->d_name);
    closedir(dir);
  }
  // Directories and other files that merely carry the name fail to load.
  for (const auto& name : found) {
    if (IsSwitchedOff(name)) continue;
    try {
      LoadPlugin(folder + "/" + name);
    } catch (...) {
    }
  }
}

std::string TPluginManager::LoadPlugin(const std::string& path) {
  // Only a regular file can be a library; opening a pipe that carries the
  // name would wait for a writer forever and hang the start-up scan.
  struct stat st;
  // Never unloaded while the process runs: a plug-in's threads, callbacks or
  // static destructors may still run code of the library after its Release.
  void* library = stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)
                      ? dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)
                      : nullptr;
  if (!library) return Format("플러그인을 읽을 수 없습니다.: %s", {path});

  struct LibraryHandle {
    void* handle;
    ~LibraryHandle() {
      if (handle) dlclose(handle);
    }
  } held{library};

  auto registerPlugin = reinterpret_cast<TRegisterPluginProc>(dlsym(library, kRegisterPluginName));
  if (!registerPlugin) return Format("\"%s\" 펑션을 찾을수 없습니다.: %s", {kRegisterPluginName, path});

  IBasePlugin* raw = nullptr;
  try {
    registerPlugin(&raw);
  } catch (...) {
    // Whatever it may have written is not trusted with a Release.
    return Format("\"%s\" 펑션이 실패했습니다.: %s", {kRegisterPluginName, path});
  }
  if (!raw) return Format("\"%s\" 펑션이 플러그인을 돌려주지 않았습니다.: %s", {kRegisterPluginName, path});
  ComPtr<IBasePlugin> plugin = ComPtr<IBasePlugin>::Adopt(raw);

  const std::string required = OutText(&IBasePlugin::GetRequiredVersion, plugin.get());
  auto need = VersionNumber::Parse(Trim(required));
  auto have = VersionNumber::Parse(Trim(hostVersion_)).value_or(VersionNumber{});
  if (!need || *need > have) {
    const std::string title = OutText(&IBasePlugin::GetTitle, plugin.get());
    std::string warning = Format("플러그인 \"%s\" 는(은) 버젼 %s 이상이 필요합니다.", {title, required});
    if (warnings_) warnings_->ShowWarning(warning);
    return warning;
  }

  AddPlugin(std::move(plugin), library);
  held.handle = nullptr;
  return {};
}

bool TPluginManager::AddPlugin(ComPtr<IBasePlugin> plugin, void* library) {
  if (!plugin) return false;
  auto info = std::make_shared<const TPluginInfo>(std::move(plugin), library);
  std::lock_guard lock(listMutex_);
  TPluginList::Items items = plugins_->items();
  items.push_back(std::move(info));
  plugins_ = std::make_shared<const TPluginList>(std::move(items));
  return true;
}

std::shared_ptr<const TPluginList> TPluginManager::Plugins() const {
  std::lock_guard lock(listMutex_);
  return plugins_;
}

int TPluginManager::Count() const { return Plugins()->Count(); }

ComPtr<IBasePlugin> TPluginManager::GetPlugin(int index) const { return Plugins()->GetPlugin(index); }

std::int32_t TPluginManager::AddCommand(TPluginCommand* command) {
  if (!command) return 0;
  command->commandId = ++lastCommandId_;
  commands_.push_back(command);
  return command->commandId;
}

void TPluginManager::RemoveCommand(std::int32_t id) {
  auto it = std::find_if(commands_.begin(), commands_.end(), [id](auto* c) { return c->commandId == id; });
  if (it != commands_.end()) commands_.erase(it);
}

TPluginCommand* TPluginManager::FindCommand(std::int32_t id) const {
  auto it = std::find_if(commands_.begin(), commands_.end(), [id](auto* c) { return c->commandId == id; });
  return it == commands_.end() ? nullptr : *it;
}

bool TPluginManager::IsSwitchedOff(std::string_view fileName) const {
  return std::find(switchedOff_.begin(), switchedOff_.end(), LowerAscii(fileName)) != switchedOff_.end();
}

void TPluginManager::SetSwitchedOff(std::string_view fileName, bool off) {
  std::string name = LowerAscii(fileName);
  auto it = std::find(switchedOff_.begin(), switchedOff_.end(), name);
  if (off && it == switchedOff_.end() && !name.empty() && !HasLineBreakOrTab(name)) switchedOff_.push_back(name);
  if (!off && it != switchedOff_.end()) switchedOff_.erase(it);
  switchedOffUnread_ = false;
}

void TPluginManager::ClearSwitchedOff() {
  switchedOff_.clear();
  switchedOffUnread_ = false;
}

bool TPluginManager::SaveSwitchedOff() const {
  ForceFolders(dataFolder_, 0700);
  return WriteLines(DataFile(kSwitchedOffFile), switchedOff_);
}

const TPreferPreview* TPluginManager::FindPreferPreview(std::string_view extension) const {
  for (const auto& p : preferPreview_)
    if (EqualsIgnoringCase(p.extension, extension)) return &p;
  return nullptr;
}

bool TPluginManager::SetPreferPreview(std::string_view extension, std::string_view name, std::string_view title) {
  if (HasLineBreakOrTab(extension) || HasLineBreakOrTab(name) || HasLineBreakOrTab(title)) return false;
  for (auto& p : preferPreview_) {
    if (EqualsIgnoringCase(p.extension, extension)) {
      // The title goes with the plug-in: keeping the old one would show the
      // previous plug-in's title beside the new choice.
      p.name = name;
      p.title = title;
      preferPreviewUnread_ = false;
      return true;
    }
  }
  preferPreview_.push_back({std::string(extension), std::string(name), std::string(title)});
  preferPreviewUnread_ = false;
  return true;
}

void TPluginManager::DeletePreferPreview(std::string_view extension) {
  preferPreviewUnread_ = false;
  std::erase_if(preferPreview_, [&](const TPreferPreview& p) { return EqualsIgnoringCase(p.extension, extension); });
}

void TPluginManager::LoadPreferPreview() {
  preferPreview_.clear();
  std::vector<std::string> lines;
  preferPreviewUnread_ = !ReadLines(DataFile(kPreferPreviewFile), lines);
  for (const auto& line : lines) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    while (true) {
      std::size_t tab = line.find('\t', start);
      fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    if (fields.size() == 3) preferPreview_.push_back({fields[0], fields[1], fields[2]});
  }
}

bool TPluginManager::SavePreferPreview() const {
  std::vector<std::string> lines;
  for (const auto& p : preferPreview_) lines.push_back(p.extension + "\t" + p.name + "\t" + p.title);
  ForceFolders(dataFolder_, 0700);
  return WriteLines(DataFile(kPreferPreviewFile), lines);
}

}  // namespace mirvanel
