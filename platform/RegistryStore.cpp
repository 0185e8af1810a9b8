#include "RegistryStore.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include "FileIO.h"
#include "Folders.h"

namespace mirvanel {
namespace {

// File layout, one line each, fields separated by TAB and percent-escaped:
//   mirvanel-registry 1
//   K <key path>
//   V <key path> <value name> <type> <data>
// Lines the reader does not understand are skipped.
constexpr const char* kHeader = "mirvanel-registry 1";

// std::map keeps subkeys and values sorted by folded name, so the file comes out in the same order
// whatever order the changes were made in.
struct Node {
  std::string name;                  // spelling of its first creation
  std::map<std::string, Node> keys;  // by folded name
  std::map<std::string, std::pair<std::string, RegValue>> values;  // folded -> (name, value)
};

// Only ASCII letters are folded; other bytes, such as UTF-8 letters, pass unchanged and so stay
// case-sensitive.
std::string Fold(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// The empty path gives no parts, meaning the root. "a\b" gives "a" and "b", while "a\\b", "\a" and
// "a\" give false.
bool SplitKeyPath(std::string_view path, std::vector<std::string>& parts) {
  parts.clear();
  if (path.empty()) return true;
  size_t start = 0;
  while (true) {
    size_t bs = path.find('\\', start);
    std::string_view part = path.substr(start, bs == std::string_view::npos ? std::string_view::npos : bs - start);
    if (part.empty()) return false;
    parts.emplace_back(part);
    if (bs == std::string_view::npos) return true;
    start = bs + 1;
  }
}

const char kHex[] = "0123456789ABCDEF";

// Control bytes, DEL and '%' become "%XX" in upper-case hex: TAB gives "%09" and newline "%0A".
// Fields therefore never hold the file's separators, and a literal '%' cannot be misread on the
// way back.
std::string Escape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (unsigned char c : s) {
    if (c < 0x20 || c == 0x7F || c == '%') {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool Unescape(std::string_view s, std::string& out) {
  out.clear();
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    // A '%' needs two more characters, so a field ending in "%4" is rejected whole.
    if (i + 2 >= s.size()) return false;
    int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return true;
}

// Empty fields are kept: "K\t" gives "K" and "", and a line with no TAB gives one field.
std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t start = 0;
  while (true) {
    size_t tab = line.find('\t', start);
    if (tab == std::string_view::npos) {
      fields.push_back(line.substr(start));
      return fields;
    }
    fields.push_back(line.substr(start, tab - start));
    start = tab + 1;
  }
}

Node* FindKey(Node& root, const std::vector<std::string>& parts) {
  Node* n = &root;
  for (const auto& p : parts) {
    auto it = n->keys.find(Fold(p));
    if (it == n->keys.end()) return nullptr;
    n = &it->second;
  }
  return n;
}

// An existing key keeps its stored name; a new key takes the spelling of this part.
Node& MakeKey(Node& root, const std::vector<std::string>& parts) {
  Node* n = &root;
  for (const auto& p : parts) {
    auto [it, added] = n->keys.try_emplace(Fold(p));
    if (added) it->second.name = p;
    n = &it->second;
  }
  return *n;
}

// Malformed lines are skipped one by one rather than failing the load.
void Parse(const std::string& bytes, Node& root) {
  size_t pos = 0;
  bool first = true;
  std::vector<std::string> parts;
  while (pos < bytes.size()) {
    size_t nl = bytes.find('\n', pos);
    std::string_view line(bytes.data() + pos, (nl == std::string::npos ? bytes.size() : nl) - pos);
    pos = nl == std::string::npos ? bytes.size() : nl + 1;
    if (first) {
      first = false;
      // A file without the header line is still read; its first line is then treated as data.
      if (line == kHeader) continue;
    }
    auto f = SplitTabs(line);
    std::string keyPath;
    // An empty key path means the root: Serialise writes no K line for it, but its values carry an
    // empty path field.
    if (f.size() < 2 || !Unescape(f[1], keyPath) || !SplitKeyPath(keyPath, parts)) continue;
    if (f[0] == "K" && f.size() == 2) {
      MakeKey(root, parts);
    } else if (f[0] == "V" && f.size() == 5) {
      std::string name, data;
      if (!Unescape(f[2], name) || !Unescape(f[4], data)) continue;
      char* end = nullptr;
      std::string typeText(f[3]);
      unsigned long type = std::strtoul(typeText.c_str(), &end, 10);
      // An empty field, text after the digits, or a number beyond 32 bits skips the line.
      if (typeText.empty() || *end != '\0' || type > 0xFFFFFFFFul) continue;
      Node& key = MakeKey(root, parts);
      // try_emplace leaves an earlier value of the same folded name in place, so the first line
      // for it wins.
      key.values.try_emplace(Fold(name), name, RegValue{static_cast<std::uint32_t>(type), std::move(data)});
    }
  }
}

// Writes each key's K line, then its values, then its subkeys depth-first. Child paths are built
// from stored spellings joined by "\".
void Serialise(const Node& node, const std::string& path, std::string& out) {
  if (!path.empty()) out += "K\t" + Escape(path) + "\n";
  for (const auto& [folded, entry] : node.values) {
    (void)folded;
    out += "V\t" + Escape(path) + "\t" + Escape(entry.first) + "\t" + std::to_string(entry.second.type) +
           "\t" + Escape(entry.second.data) + "\n";
  }
  for (const auto& [folded, child] : node.keys) {
    (void)folded;
    Serialise(child, path.empty() ? child.name : path + "\\" + child.name, out);
  }
}



// Holds an exclusive flock on a separate lock file for its lifetime. The data file is replaced by
// rename, so a lock on it would sit on an inode the next writer no longer opens.
class FileLock {
public:
  explicit FileLock(const std::string& path) {
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) return;
    int rc;
    do {
      rc = flock(fd_, LOCK_EX);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~FileLock() {
    if (fd_ >= 0) close(fd_);  // closing releases the lock
  }
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  bool locked() const { return fd_ >= 0; }

private:
  int fd_ = -1;
};

const char* RootFileName(RegRoot root) {
  switch (root) {
    case RegRoot::ClassesRoot: return "classes_root";
    case RegRoot::CurrentUser: return "current_user";
    case RegRoot::LocalMachine: return "local_machine";
  }
  return nullptr;
}

// A missing file loads as an empty tree and counts as success; an empty path or another read error
// gives false.
bool Load(const std::string& file, Node& root) {
  std::string bytes;
  if (file.empty() || !ReadWholeFile(file, bytes, true)) return false;
  Parse(bytes, root);
  return true;
}

// Takes the lock, reads the current tree, applies one change and writes it
// back; change returns false when there is nothing to write.
template <typename Change>
bool Modify(const std::string& file, Change change) {
  // An unknown root gives an empty path, and nothing is written.
  if (file.empty()) return false;
  auto slash = file.find_last_of('/');
  // The store's folder is made with mode 0700 first, so the lock file can be created in it.
  if (slash != std::string::npos && !ForceFolders(file.substr(0, slash), 0700)) return false;
  FileLock lock(file + ".lock");
  if (!lock.locked()) return false;
  Node root;
  // The read happens under the lock, so concurrent writers each apply their change to the latest
  // contents instead of overwriting one another.
  if (!Load(file, root)) return false;
  // A change that finds nothing to do leaves the file untouched, and the call returns false.
  if (!change(root)) return false;
  std::string out = std::string(kHeader) + "\n";
  Serialise(root, "", out);
  return WriteFileAtomic(file, out);
}

}  // namespace

bool IsRegRoot(std::uint32_t number) {
  return number == static_cast<std::uint32_t>(RegRoot::ClassesRoot) ||
         number == static_cast<std::uint32_t>(RegRoot::CurrentUser) ||
         number == static_cast<std::uint32_t>(RegRoot::LocalMachine);
}

RegistryStore::RegistryStore(RegRoot root) : root_(root) {}

RegistryStore::RegistryStore(RegRoot root, std::string folder) : root_(root), folder_(std::move(folder)) {}

std::string RegistryStore::FilePath() const {
  const char* name = RootFileName(root_);
  if (name == nullptr) return {};
  // With no folder given, ConfigFolder() is called on each use, so it is created then and follows
  // the environment of that moment.
  std::string folder = folder_.empty() ? ConfigFolder() + "/registry" : folder_;
  return folder + "/" + name;
}

bool RegistryStore::CreateKey(std::string_view keyPath) {
  std::vector<std::string> parts;
  if (!SplitKeyPath(keyPath, parts)) return false;
  // Also succeeds when the key already existed; the file is rewritten either way.
  return Modify(FilePath(), [&](Node& root) {
    MakeKey(root, parts);
    return true;
  });
}

bool RegistryStore::KeyExists(std::string_view keyPath) const {
  std::vector<std::string> parts;
  Node root;
  if (!SplitKeyPath(keyPath, parts) || !Load(FilePath(), root)) return false;
  return FindKey(root, parts) != nullptr;
}

bool RegistryStore::DeleteKey(std::string_view keyPath) {
  std::vector<std::string> parts;
  // The root itself, the empty path, cannot be deleted.
  if (!SplitKeyPath(keyPath, parts) || parts.empty()) return false;
  return Modify(FilePath(), [&](Node& root) {
    std::vector<std::string> parentParts(parts.begin(), parts.end() - 1);
    Node* parent = FindKey(root, parentParts);
    if (parent == nullptr) return false;
    auto it = parent->keys.find(Fold(parts.back()));
    // A missing key or one with subkeys gives false; a deleted key's values go with it.
    if (it == parent->keys.end() || !it->second.keys.empty()) return false;
    parent->keys.erase(it);
    return true;
  });
}

bool RegistryStore::SetValue(std::string_view keyPath, std::string_view name, std::uint32_t type,
                             std::string_view data) {
  std::vector<std::string> parts;
  if (!SplitKeyPath(keyPath, parts)) return false;
  return Modify(FilePath(), [&](Node& root) {
    Node& key = MakeKey(root, parts);
    // An existing value keeps its stored name spelling and only gets the new type and data; a new
    // value takes this spelling.
    auto [it, added] = key.values.try_emplace(Fold(name), std::string(name), RegValue{});
    (void)added;
    it->second.second = RegValue{type, std::string(data)};
    return true;
  });
}

std::optional<RegValue> RegistryStore::GetValue(std::string_view keyPath, std::string_view name) const {
  std::vector<std::string> parts;
  Node root;
  if (!SplitKeyPath(keyPath, parts) || !Load(FilePath(), root)) return std::nullopt;
  Node* key = FindKey(root, parts);
  if (key == nullptr) return std::nullopt;
  auto it = key->values.find(Fold(name));
  if (it == key->values.end()) return std::nullopt;
  return it->second.second;
}

bool RegistryStore::DeleteValue(std::string_view keyPath, std::string_view name) {
  std::vector<std::string> parts;
  if (!SplitKeyPath(keyPath, parts)) return false;
  return Modify(FilePath(), [&](Node& root) {
    Node* key = FindKey(root, parts);
    // Erasing by folded name returns the count removed; zero means no change, so the file is not
    // rewritten.
    return key != nullptr && key->values.erase(Fold(name)) > 0;
  });
}

}  // namespace mirvanel
