/*
 * Keeps the shared check-box selection as a list of entries. Add never puts an entry under a
 * folder entry and drops the entries below a new folder entry. Remove of something inside a folder
 * entry swaps that folder for the siblings met on the way down. Each entry has totals: files are
 * read at once, and folders get a TJamFolderSizeThread whose serial leads its result back through
 * walkDone. Changed is emitted after each public change and once more when a walk reports.
 */
#include "shellbrowser/TJamSelectionList.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>

#include "platform/shell/ShellNamespace.h"

namespace mirvanel {

namespace NS = ShellNamespace;

namespace {

bool IsFolderEntry(const std::string& e) { return e.size() >= 2 && e.compare(e.size() - 2, 2, "/*") == 0; }
std::string FolderOf(const std::string& e) {
  std::string f = e.substr(0, e.size() - 2);
  return f.empty() ? "/" : f;
}
std::string PathOfEntry(const std::string& e) { return IsFolderEntry(e) ? FolderOf(e) : e; }
// Strictly below, so a folder is not below itself. For folder "/a", "/a/b" is below and "/ab" is
// not.
bool IsBelow(const std::string& path, const std::string& folder) {
  std::string prefix = folder == "/" ? "/" : folder + "/";
  return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

TJamSelectionList::TJamSelectionList(QObject* owner) : QObject(owner) {}

TJamSelectionList::~TJamSelectionList() = default;  // walks cancel and join

std::string TJamSelectionList::Normalize(const std::string& raw) {
  if (raw.empty() || raw == "." || raw == "..") return {};
  std::string path = raw;
  if (path.back() == '*') path.pop_back();
  if (path.empty() || path[0] != '/') return {};
  path = NS::NormalizePath(path);
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return {};
  if (S_ISDIR(st.st_mode)) return (path == "/" ? "" : path) + "/*";
  if (S_ISREG(st.st_mode)) return path;
  return {};
}

// Returns the entry that already selects path, either the path's own entry or a folder entry above
// it; empty when none does.
std::string TJamSelectionList::coveringEntry(const std::string& path) const {
  for (const auto& e : paths_) {
    if (e == path) return e;
    if (IsFolderEntry(e) && IsBelow(path, FolderOf(e))) return e;
  }
  return {};
}

void TJamSelectionList::append(const std::string& entry) {
  Totals t;
  if (IsFolderEntry(entry)) {
    // Serials start at 1, so 0 in Totals can mean no walk is pending.
    t.serial = nextSerial_++;
    // The result comes back through walkDone on this object's thread. Until then the folder counts
    // 0 bytes and 0 files.
    walks_[t.serial] = std::make_unique<TJamFolderSizeThread>(
        FolderOf(entry), t.serial, this, [this](int s, std::int64_t size, std::int64_t files) { walkDone(s, size, files); });
  } else {
    struct stat st;
    // A file that stat cannot read still counts as one file of size 0.
    if (stat(entry.c_str(), &st) == 0) t.size = st.st_size;
    t.files = 1;
  }
  totals_[entry] = t;
  paths_.push_back(entry);
}

void TJamSelectionList::erase(const std::string& entry) {
  auto it = totals_.find(entry);
  if (it != totals_.end()) {
    if (it->second.serial) walks_.erase(it->second.serial);  // a stale walk is cancelled, not counted
    totals_.erase(it);
  }
  std::erase(paths_, entry);
}

void TJamSelectionList::walkDone(int serial, std::int64_t size, std::int64_t files) {
  walks_.erase(serial);  // finished already: the join returns at once
  // Finds the entry the walk was started for; when that entry was erased meanwhile, nothing
  // matches and the result is dropped.
  for (auto& [entry, t] : totals_) {
    if (t.serial == serial) {
      t.size = size;
      t.files = files;
      t.serial = 0;
      emit Changed();
      return;
    }
  }
}

void TJamSelectionList::Add(const std::string& path) {
  std::string entry = Normalize(path);
  if (entry.empty()) return;
  std::string target = PathOfEntry(entry);
  // The path is already selected, through itself or a folder above it, so nothing changes and no
  // signal is sent.
  if (!coveringEntry(entry).empty() || !coveringEntry(target).empty()) return;
  if (IsFolderEntry(entry)) {
    std::vector<std::string> below;
    for (const auto& e : paths_)
      if (IsBelow(PathOfEntry(e), target)) below.push_back(e);
    for (const auto& e : below) erase(e);
  }
  append(entry);
  emit Changed();
}

void TJamSelectionList::Remove(const std::string& path) {
  std::string entry = Normalize(path);
  if (entry.empty()) return;
  std::string target = PathOfEntry(entry);
  // The entry to take away is the one that covers the path. When nothing covers it, the path was
  // not selected and nothing changes.
  std::string cover = coveringEntry(entry);
  if (cover.empty()) cover = coveringEntry(target);
  if (cover.empty()) return;
  erase(cover);
  if (cover != entry && IsFolderEntry(cover)) {
    // Leave exactly target out: select the siblings met on the way down.
    std::string folder = FolderOf(cover);
    std::string rest = target.substr(folder == "/" ? 1 : folder.size() + 1);
    std::string level = folder;
    size_t pos = 0;
    while (pos <= rest.size()) {
      size_t slash = rest.find('/', pos);
      std::string part = rest.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
      std::vector<std::string> names;
      std::optional<ShellId> id = NS::Parse(level);
      if (id) names = NS::Children(*id, true);
      // Sorted so the siblings are appended in name order.
      std::sort(names.begin(), names.end());
      for (const auto& n : names)
        if (n != part) {
          std::string e = Normalize(NS::Join(level, n));
          // Normalize drops children that are neither a file nor a folder.
          if (!e.empty()) append(e);
        }
      level = NS::Join(level, part);
      if (slash == std::string::npos) break;
      pos = slash + 1;
    }
  }
  emit Changed();
}

TJamSelectionState TJamSelectionList::State(const std::string& path) const {
  std::string entry = Normalize(path);
  if (entry.empty()) return ssNone;
  struct statvfs vfs;
  // A path whose file system cannot be queried shows no box at all.
  if (statvfs(PathOfEntry(entry).c_str(), &vfs) != 0) return ssNone;
  std::string target = PathOfEntry(entry);
  // Checked when covered, greyed when some entry lies below the path, and unchecked otherwise.
  if (!coveringEntry(entry).empty() || !coveringEntry(target).empty()) return ssChecked;
  for (const auto& e : paths_)
    if (IsBelow(PathOfEntry(e), target)) return ssGrayed;
  return ssUnchecked;
}

void TJamSelectionList::SetPaths(const std::vector<std::string>& paths) {
  // Clear emits Changed, and each Add that selects something emits it again.
  Clear();
  for (const auto& p : paths) Add(p);
}

void TJamSelectionList::Clear() {
  paths_.clear();
  totals_.clear();
  // Destroying the walk objects cancels and joins their threads before the list forgets them.
  walks_.clear();
  emit Changed();
}

// A folder whose walk is still pending adds 0 until walkDone fills in its totals; Measuring()
// tells whether any is pending.
std::int64_t TJamSelectionList::TotalSize() const {
  std::int64_t sum = 0;
  for (auto& [e, t] : totals_) sum += t.size;
  return sum;
}

std::int64_t TJamSelectionList::FileCount() const {
  std::int64_t sum = 0;
  for (auto& [e, t] : totals_) sum += t.files;
  return sum;
}

}  // namespace mirvanel
