/*
 * Registers the program as the opener of "*.mirvanel" files for the current user. It writes a
 * shared-mime-info package and a desktop entry under the XDG data folder, then rebuilds the user's
 * MIME database. IsSeedExtensionRegistered reads the same two files back and checks the glob, the
 * MIME type and that Exec names this very program. QuoteExecArgument and FirstExecArgument are the
 * two directions of the Exec escaping, so that check compares plain paths.
 */
#include "platform/SeedAssociation.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/FileIO.h"
#include "platform/Folders.h"

extern char** environ;

namespace mirvanel {

namespace {

std::string DataHome() { return XdgBaseFolder("XDG_DATA_HOME", ".local/share"); }

// A missing or unreadable file gives "", which the registration check reads as not registered.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Inside a quoted Exec argument ", `, $ and \ take a backslash; a literal %
// is doubled. Then the whole value gets the string escapes, which double
// every backslash again.
std::string QuoteExecArgument(const std::string& arg) {
  std::string q = "\"";
  for (char c : arg) {
    // For example, /opt/a b/$x first becomes "/opt/a b/\$x" with quotes. After the string escapes
    // it becomes "/opt/a b/\\$x"; 100% becomes "100%%".
    if (c == '"' || c == '`' || c == '$' || c == '\\') q += '\\';
    if (c == '%') q += '%';
    q += c;
  }
  q += '"';
  std::string escaped;
  for (char c : q) {
    if (c == '\\') escaped += "\\\\";
    else if (c == '\n') escaped += "\\n";
    else if (c == '\t') escaped += "\\t";
    else if (c == '\r') escaped += "\\r";
    else escaped += c;
  }
  return escaped;
}

// The first argument of an Exec value, undoing both levels of escaping.
std::string FirstExecArgument(const std::string& value) {
  std::string s;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '\\' && i + 1 < value.size()) {
      char n = value[++i];
      // String escapes are undone first: "\s" is a space, "\\" a backslash, and any other escaped
      // character stands for itself.
      s += n == 's' ? ' ' : n == 'n' ? '\n' : n == 't' ? '\t' : n == 'r' ? '\r' : n;
    } else {
      s += value[i];
    }
  }
  std::string arg;
  std::size_t i = 0;
  if (!s.empty() && s[0] == '"') {
    // Inside quotes a backslash takes the next character literally, so "/opt/a b/\$x" yields
    // /opt/a b/$x. An unquoted argument ends at the first space.
    for (i = 1; i < s.size() && s[i] != '"'; ++i) {
      if (s[i] == '\\' && i + 1 < s.size()) ++i;
      arg += s[i];
    }
  } else {
    for (; i < s.size() && s[i] != ' '; ++i) arg += s[i];
  }
  std::string unpercent;
  for (std::size_t j = 0; j < arg.size(); ++j) {
    unpercent += arg[j];
    // "%%" goes back to one "%", matching the doubling done when quoting.
    if (arg[j] == '%' && j + 1 < arg.size() && arg[j + 1] == '%') ++j;
  }
  return unpercent;
}

std::string KeyValue(const std::string& text, const std::string& key) {
  std::istringstream in(text);
  std::string line;
  bool inEntry = false;
  while (std::getline(in, line)) {
    // Only keys in the [Desktop Entry] group count, and any later group header ends it. The first
    // matching line wins, and localised keys such as "Exec[de]=" do not match.
    if (!line.empty() && line[0] == '[') inEntry = line == "[Desktop Entry]";
    else if (inEntry && line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  }
  return {};
}

bool RunAndWait(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's standard output goes to /dev/null; standard error and the environment are
  // inherited, and posix_spawnp searches PATH for the program.
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  // Waits through signal interruptions; only a normal exit with status 0 counts as success.
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

std::string SeedDesktopFilePath() { return DataHome() + "/applications/mirvanel.desktop"; }
std::string SeedMimePackagePath() { return DataHome() + "/mime/packages/mirvanel.xml"; }

// "%f" asks the launcher to pass one local file path after the quoted program.
std::string SeedDesktopExec(const std::string& programPath) { return QuoteExecArgument(programPath) + " %f"; }

bool IsSeedExtensionRegistered(const std::string& programPath) {
  std::string mime = ReadText(SeedMimePackagePath());
  if (mime.find(std::string("type=\"") + kSeedMimeType + "\"") == std::string::npos ||
      mime.find("pattern=\"*.mirvanel\"") == std::string::npos)
    return false;
  std::string desktop = ReadText(SeedDesktopFilePath());
  if (KeyValue(desktop, "MimeType").find(kSeedMimeType) == std::string::npos) return false;
  // Exec must name exactly this path, so a program that has moved reports not registered.
  return FirstExecArgument(KeyValue(desktop, "Exec")) == programPath;
}

bool RegisterSeedExtension(const std::string& programPath) {
  std::string data = DataHome();
  if (!ForceFolders(data + "/applications") || !ForceFolders(data + "/mime/packages")) return false;
  std::string mime =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
      "  <mime-type type=\"" + std::string(kSeedMimeType) + "\">\n"
      "    <comment>blog storage</comment>\n"
      "    <glob pattern=\"*.mirvanel\"/>\n"
      "  </mime-type>\n"
      "</mime-info>\n";
  std::string desktop =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=mirvanel\n"
      "Comment=blog storage\n"
      "Exec=" + SeedDesktopExec(programPath) + "\n"
      "MimeType=" + std::string(kSeedMimeType) + ";\n"
      "NoDisplay=true\n"
      "Terminal=false\n";
  // Each file is replaced atomically with mode 0644. A failure on either file returns before the
  // database update runs.
  if (!WriteFileAtomic(SeedMimePackagePath(), mime, 0644) || !WriteFileAtomic(SeedDesktopFilePath(), desktop, 0644))
    return false;
  // update-mime-database rebuilds the user's MIME cache so the new glob takes effect; false when
  // it cannot start or exits non-zero.
  return RunAndWait({"update-mime-database", data + "/mime"});
}

}  // namespace mirvanel
