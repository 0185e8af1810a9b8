/*
 * Builds and searches the folder tree. The first category becomes the root; each later one goes
 * under the node whose path equals its name up to the last slash, with placeholder nodes made for
 * ancestors not yet present, and a later category with a placeholder's exact path fills it. Prune
 * then removes each placeholder still without a record, with its whole subtree. Path and Level
 * walk parent pointers up to the root.
 */
#include "client/main/StoredFolderTree.h"

#include "common/TextHelpers.h"

namespace mirvanel {

std::string StoredFolderNode::Path() const {
  std::string path;
  // The loop stops before the root, so the root's path is empty and a direct child's path is just
  // its own text.
  for (const StoredFolderNode* node = this; node && node->parent; node = node->parent)
    path = path.empty() ? node->text : node->text + "/" + path;
  return path;
}

int StoredFolderNode::Level() const {
  int level = 0;
  for (const StoredFolderNode* node = parent; node; node = node->parent) ++level;
  return level;
}

StoredFolderNode* FindStoredFolderByPath(StoredFolderNode* start, std::string_view path) {
  if (!start) return nullptr;
  if (EqualsNoCase(start->Path(), path)) return start;
  for (const auto& child : start->children)
    if (StoredFolderNode* found = FindStoredFolderByPath(child.get(), path)) return found;
  return nullptr;
}

StoredFolderNode* FindStoredFolderById(StoredFolderNode* start, std::string_view id) {
  if (!start) return nullptr;
  // Placeholders are never matched, whatever their default category holds.
  if (start->hasRecord && start->category.id == id) return start;
  for (const auto& child : start->children)
    if (StoredFolderNode* found = FindStoredFolderById(child.get(), id)) return found;
  return nullptr;
}

namespace {

StoredFolderNode* AddChild(StoredFolderNode* parent, std::string text) {
  auto node = std::make_unique<StoredFolderNode>();
  node->text = std::move(text);
  node->parent = parent;
  parent->children.push_back(std::move(node));
  return parent->children.back().get();
}

void GiveRecord(StoredFolderNode* node, const Tcategory& category) {
  node->category = category;
  node->hasRecord = true;
}

// The folder for name under parent: a placeholder made earlier for this path
// takes the record; a folder that already has one keeps it, and the
// category gets a node of its own (two categories never share a node).
void PlaceCategory(StoredFolderNode* parent, const std::string& name, std::string text,
                   const Tcategory& category) {
  if (!name.empty()) {
    for (const auto& child : parent->children) {
      // A node that already has a record never matches, so a duplicate name gets a sibling node of
      // its own.
      if (!child->hasRecord && EqualsNoCase(child->Path(), name)) {
        GiveRecord(child.get(), category);
        return;
      }
    }
  }
  GiveRecord(AddChild(parent, std::move(text)), category);
}

void Prune(StoredFolderNode* node) {
  // Walks backwards so erasing index i leaves the indices still to visit unchanged; erasing frees
  // the placeholder's subtree, recorded nodes included.
  for (size_t i = node->children.size(); i-- > 0;) {
    StoredFolderNode* child = node->children[i].get();
    if (!child->hasRecord)
      node->children.erase(node->children.begin() + static_cast<std::ptrdiff_t>(i));
    else
      Prune(child);
  }
}

}  // namespace

std::unique_ptr<StoredFolderNode> BuildStoredFolderTree(const std::vector<Tcategory>& categories) {
  if (categories.empty()) return nullptr;
  auto root = std::make_unique<StoredFolderNode>();
  root->text = categories.front().name;
  GiveRecord(root.get(), categories.front());

  for (size_t i = 1; i < categories.size(); ++i) {
    const Tcategory& category = categories[i];
    const std::string& name = category.name;
    const size_t slash = name.rfind('/');
    if (slash == std::string::npos) {
      PlaceCategory(root.get(), name, name, category);
      continue;
    }
    const std::string parentPath = name.substr(0, slash);
    const std::string text = name.substr(slash + 1);
    // An empty parent path, from a name starting with "/", takes the placeholder branch below.
    StoredFolderNode* parent = parentPath.empty() ? nullptr : FindStoredFolderByPath(root.get(), parentPath);
    if (!parent) {
      // Placeholders for the missing ancestors (not for the folder itself:
      // it gets its record below, under its parent).
      std::vector<std::string> pieces;
      SplitString(parentPath, pieces, '/');
      std::string soFar;
      StoredFolderNode* under = root.get();
      for (const std::string& piece : pieces) {
        soFar = soFar.empty() ? piece : soFar + "/" + piece;
        StoredFolderNode* found = FindStoredFolderByPath(root.get(), soFar);
        // Example: "a/b/c" arriving first makes placeholders "a" under the root and "b" under it,
        // and files "c" under "a/b"; a later "a" fills the first placeholder. If "a" never comes,
        // Prune drops "a" with "b" and "c".
        under = found ? found : AddChild(under, piece);
      }
      parent = under;
    }
    PlaceCategory(parent, name, text, category);
  }
  // Only after every category, since a placeholder can get its record from any later entry.
  Prune(root.get());
  return root;
}

}  // namespace mirvanel
