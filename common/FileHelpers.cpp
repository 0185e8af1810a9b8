/*
 * Implements the shared file and process helpers on POSIX. They cover directory scans with opendir
 * and lstat, XDG folders for the other platform's special-folder numbers, collision-free file
 * names, command-line splitting and process start. SplitExt is the common way these helpers
 * separate a trailing extension from a name.
 */
#include "common/FileHelpers.h"

#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "common/TextHelpers.h"
#include "platform/ChildProcess.h"
#include "platform/Folders.h"

namespace mirvanel {

namespace {

// The dot stays with the extension. A name whose only dot is its first character, such as
// ".profile", has no extension. For example, "a.tar.gz" gives "a.tar" and ".gz".
std::string SplitExt(const std::string& name, std::string& ext) {
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) {
    ext.clear();
    return name;
  }
  ext = name.substr(dot);
  return name.substr(0, dot);
}

}  // namespace

void GetAppPath(std::string& folder) { folder = ProgramFolder() + "/"; }

void DeleteFilesByExt(const std::string& folder, const std::string& ext) {
  std::string dir = folder;
  if (!dir.empty() && dir.back() != '/') dir += '/';
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  std::string want = LowerCase(ext);
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    // A leading dot skips hidden files, and it also keeps "." and ".." out.
    if (name.empty() || name[0] == '.') continue;
    std::string path = dir + name;
    struct stat st{};
    // lstat does not follow links, so a link to a folder is not S_ISDIR here, and unlink removes
    // the link itself.
    if (lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
    std::string fileExt;
    SplitExt(name, fileExt);
    // LowerCase leaves "*.*" unchanged, and it matches every file, including files with no
    // extension.
    if (want == "*.*" || LowerCase(fileExt) == want) ::unlink(path.c_str());
  }
  closedir(d);
}

int64_t GetFileSize64(const std::string& path) {
  struct stat st{};
  // A failed stat, whatever the cause, reads as size 0, the same as an empty file.
  if (stat(path.c_str(), &st) != 0) return 0;
  return static_cast<int64_t>(st.st_size);
}

void GetUniqueFileName(const std::string& path, std::string& result) {
  struct stat st{};
  // Any entry counts, folders and dangling links included: a new file must not land on them.
  if (lstat(path.c_str(), &st) != 0) {
    result = path;
    return;
  }
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::string ext;
  // For example, if "/tmp/a.txt" exists, the loop tries "/tmp/a[1].txt", then "/tmp/a[2].txt", and
  // so on until lstat finds no entry.
  std::string stem = SplitExt(path.substr(folder.size()), ext);
  for (long n = 1;; ++n) {
    std::string candidate = folder + stem + "[" + std::to_string(n) + "]" + ext;
    if (lstat(candidate.c_str(), &st) != 0) {
      result = candidate;
      return;
    }
  }
}

void GetSpecialFolder(int csidl, std::string& path) {
  std::string p;
  switch (csidl) {
    case 0:   // desktop
    case 16:  // desktop directory
      p = XdgUserFolder("DESKTOP", "Desktop");
      break;
    case 2:   // programs
    case 11:  // start menu
      p = XdgBaseFolder("XDG_DATA_HOME", ".local/share") + "/applications";
      break;
    case 23:  // common programs
      p = "/usr/share/applications";
      break;
    case 5:  // personal documents
      p = XdgUserFolder("DOCUMENTS", "Documents");
      break;
    case 13: p = XdgUserFolder("MUSIC", "Music"); break;
    case 14: p = XdgUserFolder("VIDEOS", "Videos"); break;
    case 39: p = XdgUserFolder("PICTURES", "Pictures"); break;
    case 21: p = XdgUserFolder("TEMPLATES", "Templates"); break;
    case 20: p = XdgBaseFolder("XDG_DATA_HOME", ".local/share") + "/fonts"; break;
    case 26:  // application data
    case 28:  // local application data
      p = XdgBaseFolder("XDG_DATA_HOME", ".local/share");
      break;
    case 32: p = XdgBaseFolder("XDG_CACHE_HOME", ".cache"); break;
    case 40: p = HomeFolder(); break;
    default:
      throw std::runtime_error("SHGetPathFromIDList failed : invalid pidl");
  }
  // An empty folder from the lookup becomes "/".
  if (p.empty() || p.back() != '/') p += '/';
  path = p;
}

std::vector<std::string> SplitCommandLine(const std::string& commandLine) {
  std::vector<std::string> args;
  std::string cur;
  bool inQuotes = false, have = false;
  // For example, a "b c" d gives a, b c and d. A quote pair with nothing between, "", still yields
  // one empty argument, because have is set.
  for (char c : commandLine) {
    if (c == '"') {
      inQuotes = !inQuotes;
      have = true;
    } else if ((c == ' ' || c == '\t') && !inQuotes) {
      if (have) args.push_back(cur);
      cur.clear();
      have = false;
    } else {
      cur += c;
      have = true;
    }
  }
  if (have) args.push_back(cur);
  return args;
}

int RunProgram(const std::vector<std::string>& arguments, bool /*shown*/, const std::string& folder) {
  // Nobody here wants its end: the child goes to the reaper when this returns.
  const ChildProcess child = ChildProcess::Start(arguments, folder, true);
  return child.started() ? child.pid() : -1;
}

}  // namespace mirvanel
