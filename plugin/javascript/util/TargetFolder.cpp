/*
 * Opens an entry's target folder one path part at a time, each from the descriptor of the folder
 * before it. openFolder first checks every part with IsName, then opens the root folder once and
 * keeps it in root_. From there it walks the parts, making any that are missing. Parts splits a
 * "/"-separated name into the pieces openFolder expects.
 */
#include "plugin/javascript/util/TargetFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "platform/Folders.h"

namespace mirvanel {

namespace {
// O_DIRECTORY makes the open fail on anything but a folder, and O_NOFOLLOW makes it fail when the
// last part is a link. So each step of the walk lands in a real folder. O_CLOEXEC keeps the
// descriptor out of child processes.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
}

TargetFolder::~TargetFolder() {
  if (root_ >= 0) ::close(root_);
}

std::vector<std::string> TargetFolder::Parts(const std::string& name) {
  std::vector<std::string> parts;
  // The loop also runs when start equals the size, so a trailing "/" yields an empty part that is
  // dropped. For example, "a//./b/" gives {"a", "b"}.
  for (std::size_t start = 0; start <= name.size();) {
    std::size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    if (end > start && name.compare(start, end - start, ".") != 0) parts.push_back(name.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

bool TargetFolder::IsName(const std::string& part) {
  constexpr std::string_view kNeverInAName("/\0", 2);
  return !part.empty() && part != "." && part != ".." && part.find_first_of(kNeverInAName) == std::string::npos;
}

int TargetFolder::openFolder(const std::vector<std::string>& parts, std::size_t count) const {
  // Whatever a check before missed, the walk never climbs or stays put.
  if (count > parts.size() || !std::all_of(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(count), IsName))
    return -1;
  // The root is made (with its parents) and opened only on first use. It is opened without
  // O_NOFOLLOW, because the folder the user named may itself be a link.
  if (root_ < 0 && !folder_.empty() && ForceFolders(folder_))
    root_ = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (root_ < 0) return -1;
  // The walk works on a duplicate, because each step closes the folder it came from, and root_
  // must stay open for later entries.
  int at = ::dup(root_);
  for (std::size_t i = 0; i < count && at >= 0; ++i) {
    const char* part = parts[i].c_str();
    int next = ::openat(at, part, kFolderFlags);
    // The folder is made only when missing. EEXIST covers one made in the meantime, and the second
    // open uses the same flags, so a link put there still fails.
    if (next < 0 && errno == ENOENT && (::mkdirat(at, part, 0755) == 0 || errno == EEXIST))
      next = ::openat(at, part, kFolderFlags);
    ::close(at);
    at = next;
  }
  // -1 as soon as any step fails, because a negative at ends the loop.
  return at;
}

}  // namespace mirvanel
