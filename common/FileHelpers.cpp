#include "common/FileHelpers.h"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <fcntl.h>
#include <sys/wait.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "common/TextHelpers.h"
#include "platform/Folders.h"

namespace mirvanel {

namespace {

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
    if (name.empty() || name[0] == '.') continue;
    std::string path = dir + name;
    struct stat st{};
    if (lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
    std::string fileExt;
    SplitExt(name, fileExt);
    if (want == "*.*" || LowerCase(fileExt) == want) ::unlink(path.c_str());
  }
  closedir(d);
}

int64_t GetFileSize64(const std::string& path) {
  struct stat st{};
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
  if (p.empty() || p.back() != '/') p += '/';
  path = p;
}

std::vector<std::string> SplitCommandLine(const std::string& commandLine) {
  std::vector<std::string> args;
  std::string cur;
  bool inQuotes = false, have = false;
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

int StartDetached(const std::vector<std::string>& arguments, const std::string& folder, bool searchPath,
                  int* error) {
  *error = EINVAL;
  if (arguments.empty()) return -1;
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // The program runs as a grandchild in a session of its own, so it is
  // reaped by the system, not by us; a close-on-exec pipe brings back its
  // process id and exec's error, or only the id when it started.
  struct Report {
    int kind;  // 0 the process id, 1 exec's error
    int value;
  };
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    *error = errno;
    return -1;
  }
  const pid_t child = fork();
  if (child < 0) {
    *error = errno;
    close(fds[0]);
    close(fds[1]);
    return -1;
  }
  if (child == 0) {
    const pid_t program = fork();
    if (program == 0) {
      setsid();
      if (folder.empty() || chdir(folder.c_str()) == 0) {
        if (searchPath)
          execvp(argv[0], argv.data());
        else
          execv(argv[0], argv.data());
      }
      const Report failed{1, errno};
      (void)!write(fds[1], &failed, sizeof failed);
      _exit(127);
    }
    const Report started = program < 0 ? Report{1, errno} : Report{0, static_cast<int>(program)};
    (void)!write(fds[1], &started, sizeof started);
    _exit(0);
  }
  close(fds[1]);
  while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
  }
  int pid = -1;
  Report report;
  for (;;) {
    const ssize_t n = read(fds[0], &report, sizeof report);
    if (n < 0 && errno == EINTR) continue;
    if (n != static_cast<ssize_t>(sizeof report)) break;
    if (report.kind == 0) {
      pid = report.value;
    } else {
      *error = report.value;
      pid = -1;
      break;
    }
  }
  close(fds[0]);
  if (pid > 0) *error = 0;
  return pid;
}

int RunProgram(const std::vector<std::string>& arguments, bool /*shown*/, const std::string& folder) {
  int error = 0;
  return StartDetached(arguments, folder, true, &error);
}

}  // namespace mirvanel
