/*
 * Holds at most one MOVED_FROM. Any record other than its matching MOVED_TO first flushes it as a
 * delete; the record's mask is then mapped to one change kind, with bits checked in a fixed order.
 */
#include "platform/shell/InotifyTranslator.h"

#include <sys/inotify.h>

#include "platform/shell/ShellNamespace.h"

namespace mirvanel {

using K = ShellChangeKind;

std::vector<ShellChange> InotifyTranslator::flush() {
  std::vector<ShellChange> out;
  if (pending_) {
    out.push_back({pending_->isDir ? K::FolderDelete : K::FileDelete, pending_->path, ""});
    pending_.reset();
  }
  return out;
}

std::vector<ShellChange> InotifyTranslator::feed(const std::string& dir, std::uint32_t mask,
                                                 std::uint32_t cookie, const std::string& name) {
  const bool isDir = mask & IN_ISDIR;
  const std::string path = name.empty() ? dir : ShellNamespace::Join(dir, name);
  std::vector<ShellChange> out;

  // MOVED_FROM with cookie 7 for a/x, then MOVED_TO with cookie 7 for b/y, gives one rename from
  // a/x to b/y.
  if ((mask & IN_MOVED_TO) && pending_ && pending_->cookie == cookie) {
    out.push_back({pending_->isDir ? K::FolderRename : K::FileRename, pending_->path, path});
    pending_.reset();
    return out;
  }
  out = flush();
  if (mask & IN_Q_OVERFLOW) {
    out.push_back({K::FolderUpdate, "", ""});
  } else if (mask & IN_MOVED_FROM) {
    pending_ = PendingMove{cookie, path, isDir};
  } else if (mask & (IN_CREATE | IN_MOVED_TO)) {
    out.push_back({isDir ? K::FolderCreate : K::FileCreate, path, ""});
  } else if (mask & IN_DELETE) {
    out.push_back({isDir ? K::FolderDelete : K::FileDelete, path, ""});
  } else if (mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
    // Events on the watched folder itself report that folder, not an entry in it.
    out.push_back({K::FolderDelete, dir, ""});
  } else if (mask & IN_UNMOUNT) {
    out.push_back({K::MediaRemove, dir, ""});
  } else if (mask & (IN_MODIFY | IN_CLOSE_WRITE)) {
    out.push_back({isDir ? K::FolderUpdate : K::FileChange, path, ""});
  } else if (mask & IN_ATTRIB) {
    out.push_back({K::AttributesChange, path, ""});
  }
  return out;
}

}  // namespace mirvanel
