/*
 * Works out the program's folders from the executable's link, loaded-module lookups, environment
 * variables and the user-dirs.dirs file, and creates the writable ones on demand. ConfigFolder,
 * DataFolder and CacheFolder all go through XdgFolder. XdgFolder prefers MIRVANEL_HOME, falls back
 * to XdgBaseFolder, and calls ForceFolders on every request. Paths come back without a trailing
 * slash, except the root "/".
 */
#include "Folders.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>

namespace mirvanel {
namespace {

// Keeps everything before the last slash: "/usr/bin/app" gives "/usr/bin", "/app" gives "/" and a
// bare "app" gives ".".
std::string DirName(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// An unset variable and one set to an empty string both come back as "", and callers treat both as
// absent.
std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// MIRVANEL_HOME wins; else $XDG_x (when absolute, as the XDG base-directory rules say) or ~/fallback.
std::string XdgFolder(const char* xdgVar, const char* fallback) {
  std::string portable = Env("MIRVANEL_HOME");
  std::string folder;
  if (!portable.empty()) {
    folder = portable;
  } else {
    folder = XdgBaseFolder(xdgVar, fallback) + "/mirvanel";
  }
  // This runs on every request, so a folder removed while running is made again. Its result is
  // ignored, and the path is returned even when creation fails.
  ForceFolders(folder, 0700);
  return folder;
}

}  // namespace

// One level at a time from the top, never one call per level: a name from an
// archive may hold tens of thousands of separators. Empty parts collapse.
bool ForceFolders(const std::string& path, unsigned mode) {
  if (path.empty()) return false;
  struct stat st;
  // An existing path ends the work at once: the result is true only for a directory, so a regular
  // file of that name gives false.
  if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  std::string made = path[0] == '/' ? "/" : "";
  bool ok = false;
  for (std::size_t start = 0; start < path.size();) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) {
      if (!made.empty() && made.back() != '/') made += '/';
      made.append(path, start, end - start);
      // True for the final named part even when trailing slashes follow, so in "a/b/" the part "b"
      // gets mode and the parents made here get 0755.
      bool last = path.find_first_not_of('/', end) == std::string::npos;
      // An existing directory counts as success. ok keeps only the latest part's outcome, but a
      // level that could not be made makes every later mkdir fail too, so the final result still
      // reports it.
      ok = mkdir(made.c_str(), last ? mode : 0755) == 0 ||
           (errno == EEXIST && stat(made.c_str(), &st) == 0 && S_ISDIR(st.st_mode));
    }
    start = end + 1;
  }
  return ok;
}

std::string ProgramFolder() {
  char buf[PATH_MAX];
  // readlink writes no terminator, so the string is built from the returned length n; any failure
  // gives ".".
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  return DirName(std::string(buf, static_cast<size_t>(n)));
}

std::string ModuleFolder(const void* addressInModule) {
  Dl_info info{};
  // When the address lies in no loaded object, or the object has no file name, the executable's
  // folder is used.
  if (dladdr(addressInModule, &info) == 0 || info.dli_fname == nullptr || info.dli_fname[0] == '\0')
    return ProgramFolder();
  char resolved[PATH_MAX];
  // realpath resolves symbolic links so the folder is where the module really lies; if that fails,
  // the name as the loader recorded it is used.
  if (realpath(info.dli_fname, resolved) == nullptr) return DirName(info.dli_fname);
  return DirName(resolved);
}

std::string ConfigFolder() { return XdgFolder("XDG_CONFIG_HOME", ".config"); }
std::string DataFolder() { return XdgFolder("XDG_DATA_HOME", ".local/share"); }
std::string CacheFolder() { return XdgFolder("XDG_CACHE_HOME", ".cache"); }

std::string HomeFolder() {
  std::string home = Env("HOME");
  return home.empty() ? std::string("/tmp") : home;
}

std::string XdgBaseFolder(const char* variable, const char* fallback) {
  std::string base = Env(variable);
  // A relative or empty value is ignored, so XDG_CONFIG_HOME=config falls back to "$HOME/.config".
  if (base.empty() || base[0] != '/') base = HomeFolder() + "/" + fallback;
  return base;
}

std::string XdgUserFolder(const std::string& key, const char* fallback) {
  // user-dirs.dirs holds lines like XDG_DOWNLOAD_DIR="$HOME/Downloads".
  std::ifstream in(XdgBaseFolder("XDG_CONFIG_HOME", ".config") + "/user-dirs.dirs");
  std::string line, prefix = "XDG_" + key + "_DIR=";
  while (std::getline(in, line)) {
    if (line.compare(0, prefix.size(), prefix) != 0) continue;
    std::string value = line.substr(prefix.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    // Only a leading $HOME is replaced, so "$HOME/Downloads" becomes "/home/u/Downloads". A value
    // still not absolute is skipped and later matching lines are tried.
    if (value.compare(0, 5, "$HOME") == 0) value = HomeFolder() + value.substr(5);
    if (!value.empty() && value[0] == '/') return value;
  }
  // Also reached when user-dirs.dirs is missing, giving "/home/u/Downloads" for DOWNLOAD.
  return HomeFolder() + "/" + fallback;
}

std::string DownloadFolder() { return XdgUserFolder("DOWNLOAD", "Downloads"); }

}  // namespace mirvanel
