// The blog's own category page, which is the only way to make, move, rename
// or delete a folder: its address beside the admin login address, and the
// form bodies it takes.
#pragma once

#include <string>
#include <string_view>

namespace mirvanel {

class CategoryForm {
public:
  // loginurl up to (not including) its last "/", then "/owner/entry/category";
  // the whole loginurl when it has no "/".
  static std::string Address(std::string_view loginurl);

  // Names are sent URL-encoded as UTF-8 (a blank as "%20"). Ids and the
  // direction are encoded too: they are digits and "up"/"down", which stay as
  // they are, and nothing else may add fields to the form.
  static std::string AddBody(std::string_view parentId, std::string_view name);
  static std::string MoveBody(std::string_view direction, std::string_view id, std::string_view name);
  static std::string RenameBody(std::string_view id, std::string_view newName);
  static std::string DeleteBody(std::string_view id);
};

}  // namespace mirvanel
