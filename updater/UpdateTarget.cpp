/*
 * Maps a folder field and file name from the update list to an absolute, normalised path strictly
 * below the program folder, or to a reason for refusing it. ResolveUpdateTarget rejects NUL bytes,
 * placeholders and absolute folders, then expands the folder. It checks the path lexically with
 * Components, Join and IsInsideFolder, and finally resolves the nearest existing ancestor with
 * realpath.
 */
#include "updater/UpdateTarget.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <vector>

namespace mirvanel::updater {
namespace {

// Drops empty and "." components, so "/opt//app/./x" gives opt, app, x; ".." is kept so the caller
// can refuse it.
std::vector<std::string> Components(std::string_view path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    std::string_view part = path.substr(start, slash - start);
    if (!part.empty() && part != ".") parts.emplace_back(part);
    start = slash + 1;
  }
  return parts;
}

// Rebuilds an absolute path from the first count components; zero components give "/".
std::string Join(const std::vector<std::string>& parts, size_t count) {
  std::string out;
  for (size_t i = 0; i < count; ++i) out += "/" + parts[i];
  return out.empty() ? "/" : out;
}

// An empty string means the path does not exist or could not be resolved.
std::string RealPath(const std::string& path) {
  char buf[PATH_MAX];
  return realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

UpdateTarget Refuse(std::string reason) {
  UpdateTarget t;
  t.reason = std::move(reason);
  return t;
}

void ReplaceAll(std::string& text, std::string_view what, std::string_view with) {
  // The search resumes after the inserted text, so a replacement that contains what is not
  // expanded again.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

bool IsInsideFolder(const std::string& path, const std::string& folder) {
  auto p = Components(path), f = Components(folder);
  // A path equal to folder is not inside it, and "/opt/appx" is not inside "/opt/app" because
  // their second components differ.
  if (p.size() <= f.size()) return false;
  for (size_t i = 0; i < f.size(); ++i)
    if (p[i] != f[i]) return false;
  return true;
}

UpdateTarget ResolveUpdateTarget(std::string_view folder, std::string_view name,
                                 const std::string& programFolder) {
  // The file system would cut the path at the NUL: what is checked here would
  // not be what is written.
  if (folder.find('\0') != std::string_view::npos || name.find('\0') != std::string_view::npos)
    return Refuse("a NUL byte in the target path");
  for (std::string_view system : {"{sys}", "{win}"})
    if (StartsWith(folder, system)) return Refuse("system folder " + std::string(system) + " has no meaning here");
  std::string expanded(folder);
  if (StartsWith(folder, "{UPDATEPATH}")) {
    ReplaceAll(expanded, "{UPDATEPATH}", programFolder + "/");
  } else if (StartsWith(folder, "{program}")) {
    return Refuse("system folder {program} has no meaning here");
  } else {
    bool drive = folder.size() >= 2 && folder[1] == ':';
    if (StartsWith(folder, "/") || drive) return Refuse("absolute folder outside the program folder");
    // For example, folder "data/" with program folder "/opt/app" becomes "/opt/app/data/".
    expanded = programFolder + "/" + expanded;
  }
  if (name.empty() || name.back() == '/') return Refuse("no file name");

  std::string joined = expanded + std::string(name);
  // Components keeps "..", so every one is seen here before the path is normalised.
  for (const auto& part : Components(joined))
    if (part == "..") return Refuse("\"..\" in the target path");
  auto parts = Components(joined);
  std::string target = Join(parts, parts.size());
  if (!IsInsideFolder(target, programFolder)) return Refuse("target outside the program folder");

  // The lexical check cannot see symbolic links: the part that exists must
  // resolve inside the program folder too.
  std::string realFolder = RealPath(programFolder);
  if (realFolder.empty()) return Refuse("program folder not found");
  // Walks from the target's parent towards the root and checks only the first ancestor that
  // exists. An ancestor that exists but cannot be resolved gives an empty path and is refused.
  for (size_t n = parts.size() - 1; n > 0; --n) {
    std::string ancestor = Join(parts, n);
    struct stat st;
    if (lstat(ancestor.c_str(), &st) != 0) continue;
    std::string real = RealPath(ancestor);
    if (real != realFolder && !IsInsideFolder(real, realFolder))
      return Refuse("target folder leads outside the program folder");
    break;
  }
  UpdateTarget t;
  t.ok = true;
  t.path = target;
  return t;
}

}  // namespace mirvanel::updater
