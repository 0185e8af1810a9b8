/*
 * Lookups and additions over BlogState's containers, all done by linear scan.
 */
#include "tools/testblog/BlogState.h"

namespace mirvanel::testblog {

Post* BlogState::FindPost(const std::string& id) {
  for (auto& [key, post] : posts)
    if (post.id == id) return &post;
  return nullptr;
}

const Category* BlogState::FindCategory(const std::string& idOrName) const {
  // An id match always wins over a name match, even when the name match comes earlier in the list.
  for (const Category& c : categories)
    if (c.id == idOrName) return &c;
  for (const Category& c : categories)
    if (c.name == idOrName) return &c;
  return nullptr;
}

std::string BlogState::FullCategoryName(const Category& c) const {
  std::string name = c.name;
  const Category* at = &c;
  // Climbs at most 16 parents, so a loop of parents ends, and a parent id naming no category stops
  // the climb; "B" under "A" gives "A/B".
  for (int depth = 0; depth < 16 && at->parent != "0"; ++depth) {
    const Category* up = nullptr;
    for (const Category& other : categories)
      if (other.id == at->parent) up = &other;
    if (!up) break;
    name = up->name + "/" + name;
    at = up;
  }
  return name;
}

Category& BlogState::AddCategory(const std::string& name) {
  // The id is the counter's value before the increment; the returned reference lasts only until
  // the next push_back on categories.
  categories.push_back(Category{std::to_string(nextCategoryId++), name});
  return categories.back();
}

}  // namespace mirvanel::testblog
