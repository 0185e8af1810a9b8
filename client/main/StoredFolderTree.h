// The stored folders as a tree, built from the account's category list: the
// first category is the root (id "0"); every other name gives its place by
// "/" (parent name, "/", child name). A folder whose parent category never
// came is left out with the placeholders made for it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Tcategory.h"

namespace mirvanel {

struct StoredFolderNode {
  std::string text;  // the last "/" piece of the name; the whole name for the root
  Tcategory category;
  bool hasRecord = false;  // false only for placeholders while building
  StoredFolderNode* parent = nullptr;
  std::vector<std::unique_ptr<StoredFolderNode>> children;

  // The texts of the node and its ancestors below the root, joined by "/".
  std::string Path() const;
  int Level() const;  // the root is 0
};

// Null for an empty list.
std::unique_ptr<StoredFolderNode> BuildStoredFolderTree(const std::vector<Tcategory>& categories);

// Depth first from start (the node itself, then each child's subtree in
// order): the first node whose path equals path ignoring case, or with
// exactly this category id.
StoredFolderNode* FindStoredFolderByPath(StoredFolderNode* start, std::string_view path);
StoredFolderNode* FindStoredFolderById(StoredFolderNode* start, std::string_view id);

}  // namespace mirvanel
