/*
 * Resolves ids to file-system paths and back, and lists what each folder holds. PathOf starts at
 * the home path or at a mount-point segment and joins the remaining segments. Parse goes the other
 * way and always places the result under Computer and "/". Children and HasSubFolders answer the
 * virtual Desktop and Computer from fixed lists and the mount table, and real folders from
 * readdir. The path helpers are purely lexical.
 */
#include "platform/shell/ShellNamespace.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>

namespace mirvanel::ShellNamespace {

namespace {

struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};
using DirPtr = std::unique_ptr<DIR, DirCloser>;

// Undoes the mount table's three-digit octal escapes, so "\040" becomes byte 32, a space. A
// backslash not followed by three octal digits is copied as it is.
std::string DecodeMountEscapes(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '7' && s[i + 2] >= '0' && s[i + 2] <= '7' && s[i + 3] >= '0' &&
        s[i + 3] <= '7') {
      out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string HomePath() {
  const char* home = std::getenv("HOME");
  // HOME is used only when absolute; otherwise the password database is tried, then "/".
  if (home && *home == '/') return NormalizePath(home);
  if (passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return NormalizePath(pw->pw_dir);
  return "/";
}

std::vector<std::string> ParseMountTable(const std::string& text) {
  std::vector<std::string> mounts;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string device, point;
    if (!(fields >> device >> point)) continue;
    // Only devices under /dev are kept, so proc, tmpfs and network mounts drop out.
    if (device.rfind("/dev/", 0) != 0) continue;  // pseudo and network file systems
    point = DecodeMountEscapes(point);
    if (point == "/" || point.empty() || point[0] != '/') continue;
    bool seen = false;
    // A volume mounted twice is listed once, at its first position.
    for (const auto& m : mounts) seen = seen || m == point;
    if (!seen) mounts.push_back(point);
  }
  return mounts;
}

std::vector<std::string> Mounts() {
  std::ifstream f("/proc/self/mounts");
  std::stringstream text;
  text << f.rdbuf();
  std::vector<std::string> out;
  for (auto& m : ParseMountTable(text.str()))
    if (IsDirectory(m)) out.push_back(m);
  return out;
}

std::string NormalizePath(const std::string& path) {
  // Empty and relative paths come back unchanged.
  if (path.empty() || path[0] != '/') return path;
  std::vector<std::string> parts;
  size_t i = 0;
  // The loop runs one step past the end so the last segment is also taken. For "/a//b/../c/" it
  // keeps a and b, drops b at "..", keeps c and gives "/a/c"; "/.." gives "/".
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string::npos) j = path.size();
    std::string part = path.substr(i, j - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string out;
  for (const auto& p : parts) out += "/" + p;
  return out.empty() ? "/" : out;
}

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  // "/" joined with "usr" gives "/usr", not "//usr".
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

std::string DirName(const std::string& path) {
  size_t p = path.find_last_of('/');
  if (p == std::string::npos) return "";
  // "/a" gives "/", "a" gives empty and "/a/b" gives "/a".
  if (p == 0) return "/";
  return path.substr(0, p);
}

std::string BaseName(const std::string& path) {
  size_t p = path.find_last_of('/');
  return p == std::string::npos ? path : path.substr(p + 1);
}

std::string PathOf(const ShellId& id) {
  if (id.items.empty()) return "";
  std::string base;
  size_t first;
  if (id.items[0] == ShellId::kHome) {
    base = HomePath();
    first = 1;
  } else if (id.items[0] == ShellId::kComputer) {
    if (id.items.size() < 2) return "";
    // The mount-point segment is itself an absolute path, so it serves as the base for the rest.
    base = id.items[1];
    first = 2;
  } else {
    // Any other first segment has no path.
    return "";
  }
  for (size_t i = first; i < id.items.size(); ++i) base = Join(base, id.items[i]);
  return base;
}

std::optional<ShellId> Parse(const std::string& path) {
  if (path.empty()) return ShellId::Computer();
  if (path[0] != '/') return std::nullopt;
  std::string clean = NormalizePath(path);
  struct stat st;
  // lstat is used, so a dangling symbolic link still parses.
  if (lstat(clean.c_str(), &st) != 0) return std::nullopt;
  // "/usr/bin" becomes "computer/", "/", "usr", "bin"; "/" alone has no further segments.
  ShellId id = ShellId::Computer().child("/");
  size_t i = 1;
  while (i < clean.size()) {
    size_t j = clean.find('/', i);
    if (j == std::string::npos) j = clean.size();
    id.items.push_back(clean.substr(i, j - i));
    i = j + 1;
  }
  return id;
}

std::string Utf8Lossy(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  size_t n = s.size(), i = 0;
  while (i < n) {
    unsigned char c = p[i];
    size_t len = 0;
    unsigned min = 0;
    if (c < 0x80) len = 1;
    else if ((c & 0xE0) == 0xC0) len = 2, min = 0x80;
    else if ((c & 0xF0) == 0xE0) len = 3, min = 0x800;
    else if ((c & 0xF8) == 0xF0) len = 4, min = 0x10000;
    bool ok = len > 0 && i + len <= n;
    unsigned cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
    for (size_t k = 1; ok && k < len; ++k) {
      if ((p[i + k] & 0xC0) != 0x80) ok = false;
      else cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    // Overlong forms, values past U+10FFFF and surrogates are rejected. A bad sequence replaces
    // only its first byte and scanning resumes at the next one, so C3 A9 is kept while the
    // overlong C0 80 gives two U+FFFD.
    if (ok && len > 1 && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
    if (ok) {
      out.append(s, i, len);
      i += len;
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

std::string DisplayName(const ShellId& id) {
  if (id.isDesktop()) return "바탕 화면";
  const std::string& last = id.last();
  if (id.items.size() == 1) return last == ShellId::kHome ? "홈 폴더" : "내 컴퓨터";
  if (id.items.size() == 2 && id.items[0] == ShellId::kComputer) return last == "/" ? "/" : Utf8Lossy(last);
  return Utf8Lossy(last);
}

ShellItemInfo Info(const ShellId& id) {
  ShellItemInfo info;
  std::string path = PathOf(id);
  // An id with an unknown first segment also gets no path, and it is reported as missing.
  if (path.empty()) {
    // Desktop and Computer always exist and are folders.
    info.exists = id.isDesktop() || id.isComputer();
    info.isFolder = info.exists;
    return info;
  }
  struct stat st;
  // A missing entry returns every field false or zero.
  if (lstat(path.c_str(), &st) != 0) return info;
  info.exists = true;
  info.isFileSystem = true;
  info.isLink = S_ISLNK(st.st_mode);
  info.isHidden = id.items.size() > 2 && !id.last().empty() && id.last()[0] == '.';
  // A link counts as a folder when its target is a directory; a dangling link is neither.
  if (info.isLink) {
    struct stat target;
    if (stat(path.c_str(), &target) == 0) info.isFolder = S_ISDIR(target.st_mode);
  } else {
    info.isFolder = S_ISDIR(st.st_mode);
  }
  // Folders always report size 0.
  info.size = info.isFolder ? 0 : static_cast<std::int64_t>(st.st_size);
  info.mtime = static_cast<std::int64_t>(st.st_mtime);
  return info;
}

std::vector<std::string> Children(const ShellId& folder, bool includeHidden) {
  std::vector<std::string> out;
  if (folder.isDesktop()) return {ShellId::kHome, ShellId::kComputer};
  if (folder.isComputer()) {
    // "/" comes first, then the volumes in mount-table order.
    out.push_back("/");
    for (auto& m : Mounts()) out.push_back(m);
    return out;
  }
  std::string path = PathOf(folder);
  if (path.empty()) return out;
  DirPtr dir(opendir(path.c_str()));
  if (!dir) return out;
  // Entries come in readdir order, unsorted.
  while (dirent* e = readdir(dir.get())) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    if (!includeHidden && name[0] == '.') continue;
    out.push_back(std::move(name));
  }
  return out;
}

bool HasSubFolders(const ShellId& folder, bool includeHidden) {
  // Desktop and Computer are always expandable.
  if (folder.isDesktop() || folder.isComputer()) return true;
  std::string path = PathOf(folder);
  if (path.empty()) return false;
  DirPtr dir(opendir(path.c_str()));
  if (!dir) return false;
  while (dirent* e = readdir(dir.get())) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    if (!includeHidden && name[0] == '.') continue;
    if (e->d_type == DT_DIR) return true;
    // When the file system gives no type, or the entry is a link, stat follows it to decide; the
    // first directory found ends the scan.
    if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
      if (IsDirectory(Join(path, name))) return true;
    }
  }
  return false;
}

}  // namespace mirvanel::ShellNamespace
