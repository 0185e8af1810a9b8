// The stored folder tree built from the blog's category list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/main/StoredFolderTree.h"

namespace mirvanel {
namespace {

// The tree as text: "name(id)" per node, children in braces.
std::string Shape(const StoredFolderNode& node) {
  // Prints each node as text(id). The root takes its text and id from the first category in the
  // list.
  std::string out = node.text + "(" + node.category.id + ")";
  if (node.children.empty()) return out;
  out += "{";
  // Children are printed recursively in stored order, separated by commas, for example
  // blog(0){a(1){b(2)}}.
  for (size_t i = 0; i < node.children.size(); ++i) {
    if (i) out += ",";
    out += Shape(*node.children[i]);
  }
  return out + "}";
}

struct TreeCase {
  const char* what;
  std::vector<Tcategory> categories;  // after the root
  const char* shape;
};

TEST(StoredFolderTree, BuildsTheHierarchyFromSlashedNames) {
  const TreeCase cases[] = {
      {"child before its parent: the parent once, holding it", {{"a/b", "2"}, {"a", "1"}}, "blog(0){a(1){b(2)}}"},
      {"a parent that never comes: the child is dropped", {{"x/y", "5"}, {"z", "6"}}, "blog(0){z(6)}"},
      {"a name in other letter case does not take an existing folder's place",
       {{"a", "1"}, {"A", "2"}},
       "blog(0){a(1),A(2)}"},
      {"an empty name is a folder of its own, never the root", {{"", "3"}, {"a", "1"}}, "blog(0){(3),a(1)}"},
      {"three levels in order", {{"a", "1"}, {"a/b", "2"}, {"a/b/c", "3"}}, "blog(0){a(1){b(2){c(3)}}}"},
      {"three levels backwards: the placeholders take their records",
       {{"a/b/c", "3"}, {"a/b", "2"}, {"a", "1"}},
       "blog(0){a(1){b(2){c(3)}}}"},
      {"a grandchild under a missing middle folder is dropped", {{"a", "1"}, {"a/b/c", "3"}}, "blog(0){a(1)}"},
      {"the parent path ignores case", {{"Music", "1"}, {"music/Jazz", "2"}}, "blog(0){Music(1){Jazz(2)}}"},
  };
  for (const TreeCase& c : cases) {
    // The first entry always becomes the root, so each case's list is preceded by ("blog","0").
    std::vector<Tcategory> list{{"blog", "0"}};
    list.insert(list.end(), c.categories.begin(), c.categories.end());
    auto root = BuildStoredFolderTree(list);
    ASSERT_TRUE(root) << c.what;
    EXPECT_EQ(Shape(*root), c.shape) << c.what;
  }
}

TEST(StoredFolderTree, FindsByPathIgnoringCaseAndByExactId) {
  auto root = BuildStoredFolderTree({{"blog", "0"}, {"Docs", "1"}, {"Docs/Old", "2"}, {"Pics", "3"}});
  ASSERT_TRUE(root);
  // An empty path finds the root itself.
  EXPECT_EQ(FindStoredFolderByPath(root.get(), ""), root.get());
  StoredFolderNode* old = FindStoredFolderByPath(root.get(), "docs/OLD");
  ASSERT_TRUE(old);
  EXPECT_EQ(old->category.id, "2");
  // Path keeps the stored letter case even though the lookup used other case. With the root at
  // level 0, Docs/Old is at level 2.
  EXPECT_EQ(old->Path(), "Docs/Old");
  EXPECT_EQ(old->Level(), 2);
  EXPECT_EQ(FindStoredFolderById(root.get(), "3")->text, "Pics");
  // An id that no folder has gives nullptr.
  EXPECT_EQ(FindStoredFolderById(root.get(), "9"), nullptr);
  // An empty category list builds no tree at all.
  EXPECT_EQ(BuildStoredFolderTree({}), nullptr);
}

}  // namespace
}  // namespace mirvanel
