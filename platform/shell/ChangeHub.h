// Where changes on disk enter the program: one inotify instance and the mount
// table, read by one thread of the hub's own. Each subscriber names the folders
// it shows; it hears the changes in them (and mount changes) on the hub's
// thread and must only hand them on. Tests inject changes through the same path.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/shell/InotifyTranslator.h"
#include "platform/shell/ShellChange.h"

namespace mirvanel {

class ChangeHub {
public:
  using Callback = std::function<void(const ShellChange&)>;

  ChangeHub();
  ~ChangeHub();
  ChangeHub(const ChangeHub&) = delete;
  ChangeHub& operator=(const ChangeHub&) = delete;

  static ChangeHub& global();

  int subscribe(Callback callback);
  // The folders (byte paths) this subscriber shows; replaces the previous set.
  void setFolders(int token, const std::vector<std::string>& folders);
  // After this returns the callback is not running and never runs again.
  void unsubscribe(int token);
  // Delivered on the hub's thread like a change read from the kernel.
  void inject(const ShellChange& change);
  bool kernelWatching() const { return inotifyFd_ >= 0; }

private:
  struct Subscriber {
    Callback callback;
    std::set<std::string> folders;
  };

  void run();
  void readInotify();
  void readMounts();
  void dispatch(const ShellChange& change);
  void addWatchLocked(const std::string& folder);
  void removeWatchLocked(const std::string& folder);
  void wake();

  int inotifyFd_ = -1;
  int wakeFd_ = -1;
  int mountsFd_ = -1;

  std::mutex mutex_;  // subscribers, watches, injected queue
  std::recursive_mutex dispatchMutex_;  // held while callbacks run
  std::map<int, Subscriber> subscribers_;
  int nextToken_ = 1;
  std::map<std::string, int> folderRefs_;
  std::map<std::string, int> folderWd_;
  std::map<int, std::string> wdFolder_;
  std::deque<ShellChange> injected_;
  std::vector<std::string> mounts_;
  bool stopping_ = false;
  InotifyTranslator translator_;  // hub thread only
  std::thread thread_;
};

}  // namespace mirvanel
