/*
 * Runs one background thread that polls three descriptors: an eventfd that wakes it, the inotify
 * instance, and /proc/self/mounts, which signals POLLPRI when the mount table changes. Watches are
 * counted per normalized folder name, so subscribers showing the same folder share one inotify
 * watch. Kernel records pass through the translator and, like mount differences and injected
 * changes, reach dispatch, which calls each concerned callback on the hub thread. The constructor
 * starts the thread; the destructor sets stopping_, wakes the thread and joins it before closing
 * the descriptors.
 */
#include "platform/shell/ChangeHub.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "platform/shell/ShellNamespace.h"

namespace mirvanel {

namespace {
// IN_ONLYDIR makes inotify_add_watch fail for anything that is not a folder.
constexpr std::uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE |
                                     IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
}

// A descriptor that fails to open stays -1; poll ignores negative descriptors, so the hub runs on
// with what it has.
ChangeHub::ChangeHub() {
  inotifyFd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  mountsFd_ = open("/proc/self/mounts", O_RDONLY | O_CLOEXEC);
  // Taken before the thread starts, so the first mount-table change is compared against this list.
  mounts_ = ShellNamespace::Mounts();
  thread_ = std::thread([this] { run(); });
}

ChangeHub::~ChangeHub() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake();
  thread_.join();
  for (int fd : {inotifyFd_, wakeFd_, mountsFd_})
    if (fd >= 0) close(fd);
}

ChangeHub& ChangeHub::global() {
  static ChangeHub hub;
  return hub;
}

void ChangeHub::wake() {
  std::uint64_t one = 1;
  if (wakeFd_ >= 0) (void)!write(wakeFd_, &one, sizeof one);
}

int ChangeHub::subscribe(Callback callback) {
  std::lock_guard lock(mutex_);
  int token = nextToken_++;
  subscribers_[token].callback = std::move(callback);
  return token;
}

void ChangeHub::addWatchLocked(const std::string& folder) {
  // The first reference adds a watch. Later ones return early only while a watch exists: with refs
  // 1 and no folderWd_ entry (dropped by IN_IGNORED), the count goes to 2 and the watch is tried
  // again.
  if (folderRefs_[folder]++ > 0 && folderWd_.count(folder)) return;
  if (inotifyFd_ < 0) return;
  int wd = inotify_add_watch(inotifyFd_, folder.c_str(), kWatchMask);
  if (wd < 0) return;
  folderWd_[folder] = wd;
  // inotify gives the same wd for two paths to one folder; emplace keeps the existing name.
  wdFolder_.emplace(wd, folder);  // a second path to the same folder keeps the first name
}

void ChangeHub::removeWatchLocked(const std::string& folder) {
  auto it = folderRefs_.find(folder);
  if (it == folderRefs_.end() || --it->second > 0) return;
  folderRefs_.erase(it);
  auto w = folderWd_.find(folder);
  if (w == folderWd_.end()) return;
  int wd = w->second;
  folderWd_.erase(w);
  // The kernel watch goes only when no other name maps to the same wd.
  bool shared = std::any_of(folderWd_.begin(), folderWd_.end(), [wd](auto& p) { return p.second == wd; });
  if (!shared) {
    inotify_rm_watch(inotifyFd_, wd);
    wdFolder_.erase(wd);
  } else if (wdFolder_[wd] == folder) {
    for (auto& [f, d] : folderWd_)
      if (d == wd) wdFolder_[wd] = f;
  }
}

void ChangeHub::setFolders(int token, const std::vector<std::string>& folders) {
  std::lock_guard lock(mutex_);
  auto it = subscribers_.find(token);
  if (it == subscribers_.end()) return;
  std::set<std::string> wanted;
  for (const auto& f : folders)
    if (!f.empty()) wanted.insert(ShellNamespace::NormalizePath(f));
  for (const auto& f : wanted)
    if (!it->second.folders.count(f)) addWatchLocked(f);
  for (const auto& f : it->second.folders)
    if (!wanted.count(f)) removeWatchLocked(f);
  it->second.folders = std::move(wanted);
}

void ChangeHub::unsubscribe(int token) {
  // Taken in the same order as dispatch takes its locks. The mutex is recursive, so a callback may
  // unsubscribe from inside dispatch.
  std::lock_guard dispatching(dispatchMutex_);
  std::lock_guard lock(mutex_);
  auto it = subscribers_.find(token);
  if (it == subscribers_.end()) return;
  for (const auto& f : it->second.folders) removeWatchLocked(f);
  subscribers_.erase(it);
}

void ChangeHub::inject(const ShellChange& change) {
  {
    std::lock_guard lock(mutex_);
    injected_.push_back(change);
  }
  wake();
}

void ChangeHub::dispatch(const ShellChange& change) {
  std::lock_guard dispatching(dispatchMutex_);
  std::vector<Callback> targets;
  {
    std::lock_guard lock(mutex_);
    // Drive and media changes reach every subscriber, whatever its folders.
    const bool everyone = change.kind == ShellChangeKind::DriveAdd || change.kind == ShellChangeKind::DriveRemove ||
                          change.kind == ShellChangeKind::MediaRemove;
    auto concerns = [&](const Subscriber& s) {
      if (everyone) return true;
      for (const std::string* p : {&change.path1, &change.path2}) {
        if (p->empty()) continue;
        // Matches a path that is a shown folder or lies directly in one; deeper descendants do not
        // match.
        if (s.folders.count(*p) || s.folders.count(ShellNamespace::DirName(*p))) return true;
      }
      return false;
    };
    for (auto& [token, s] : subscribers_)
      if (concerns(s)) targets.push_back(s.callback);
  }
  // Callbacks run without the state lock, so one may subscribe or change
  // folders; unsubscribe waits on dispatchMutex_ until they are done.
  for (auto& cb : targets) cb(change);
}

void ChangeHub::readInotify() {
  // Room for 16 records with the longest name, aligned so records can be read in place.
  alignas(inotify_event) char buf[16 * (sizeof(inotify_event) + NAME_MAX + 1)];
  for (;;) {
    ssize_t n = read(inotifyFd_, buf, sizeof buf);
    if (n <= 0) {
      // The kernel queues a rename's two halves one after the other; a read
      // can fall between them. Give the second half a moment before the
      // first is taken for a move out of the watched folders.
      pollfd p{inotifyFd_, POLLIN, 0};
      // A MOVED_FROM read alone stays pending; if its MOVED_TO arrives within 50 ms the loop reads
      // again and pairs them, otherwise flush reports a delete.
      if (translator_.hasPending() && poll(&p, 1, 50) > 0) continue;
      std::vector<ShellChange> changes = translator_.flush();
      for (auto& c : changes) dispatch(c);
      break;
    }
    std::vector<ShellChange> changes;
    for (char* p = buf; p < buf + n;) {
      auto* ev = reinterpret_cast<inotify_event*>(p);
      p += sizeof(inotify_event) + ev->len;
      if (ev->mask & IN_Q_OVERFLOW) {
        // Events were lost: every shown folder has to be re-read.
        std::lock_guard lock(mutex_);
        for (auto& [folder, refs] : folderRefs_) changes.push_back({ShellChangeKind::FolderUpdate, folder, ""});
        continue;
      }
      std::string folder;
      {
        std::lock_guard lock(mutex_);
        auto it = wdFolder_.find(ev->wd);
        if (it == wdFolder_.end()) continue;
        folder = it->second;
        if (ev->mask & IN_IGNORED) {
          // The kernel dropped the watch (folder deleted or unmounted); the
          // folder stays wanted and is watched again when set anew.
          wdFolder_.erase(it);
          // Every name sharing that wd loses its watch; folderRefs_ keeps its count.
          std::erase_if(folderWd_, [wd = ev->wd](auto& p) { return p.second == wd; });
          continue;
        }
      }
      std::string name = ev->len ? std::string(ev->name) : std::string();
      for (auto& c : translator_.feed(folder, ev->mask, ev->cookie, name)) changes.push_back(std::move(c));
    }
    // Dispatched outside mutex_, which dispatch takes itself.
    for (auto& c : changes) dispatch(c);
  }
}

void ChangeHub::readMounts() {
  std::vector<std::string> now = ShellNamespace::Mounts();
  std::vector<std::string> before = mounts_;
  mounts_ = now;
  for (auto& m : now)
    if (std::find(before.begin(), before.end(), m) == before.end()) dispatch({ShellChangeKind::DriveAdd, m, ""});
  for (auto& m : before)
    if (std::find(now.begin(), now.end(), m) == now.end()) dispatch({ShellChangeKind::DriveRemove, m, ""});
}

void ChangeHub::run() {
  for (;;) {
    pollfd fds[3] = {{wakeFd_, POLLIN, 0}, {inotifyFd_, POLLIN, 0}, {mountsFd_, POLLPRI, 0}};
    int r = poll(fds, 3, -1);
    if (r < 0 && errno != EINTR) break;
    if (fds[0].revents & POLLIN) {
      std::uint64_t v;
      (void)!read(wakeFd_, &v, sizeof v);
    }
    std::deque<ShellChange> injected;
    {
      std::lock_guard lock(mutex_);
      // Checked after every wake, so the destructor's wake ends the loop; changes still queued are
      // dropped.
      if (stopping_) return;
      injected.swap(injected_);
    }
    if (fds[1].revents & POLLIN) readInotify();
    if (fds[2].revents & (POLLPRI | POLLERR)) readMounts();
    // Injected changes are dispatched after this pass's kernel and mount changes.
    for (auto& c : injected) dispatch(c);
  }
}

}  // namespace mirvanel
