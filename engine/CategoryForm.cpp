/*
 * Builds the address of the blog's category page and the URL-encoded form bodies for adding,
 * moving, renaming and deleting a category. Each body starts with page=1 and fills only the fields
 * its action needs, leaving deleteCategory and direction present but empty when unused.
 */
#include "engine/CategoryForm.h"

#include "common/TextHelpers.h"

namespace mirvanel {
namespace {

std::string Enc(std::string_view text) {
  std::string out;
  URLEncode(text, false, out);
  return out;
}

}  // namespace

// For "a/b/login" the last "/" comes before "login", so the result is "a/b/owner/entry/category".
std::string CategoryForm::Address(std::string_view loginurl) {
  const std::string_view::size_type slash = loginurl.rfind('/');
  const std::string_view base = slash == std::string_view::npos ? loginurl : loginurl.substr(0, slash);
  return std::string(base) + "/owner/entry/category";
}

std::string CategoryForm::AddBody(std::string_view parentId, std::string_view name) {
  return "page=1&deleteCategory=&direction=&id=" + Enc(parentId) + "&newCategory=" + Enc(name);
}

std::string CategoryForm::MoveBody(std::string_view direction, std::string_view id, std::string_view name) {
  return "page=1&deleteCategory=&direction=" + Enc(direction) + "&id=" + Enc(id) +
         "&newCategory=&modifyCategoryName=" + Enc(name);
}

std::string CategoryForm::RenameBody(std::string_view id, std::string_view newName) {
  return "page=1&deleteCategory=&direction=&id=" + Enc(id) + "&newCategory=&modifyCategoryName=" + Enc(newName);
}

// The category id is sent twice, as deleteCategory and as id.
std::string CategoryForm::DeleteBody(std::string_view id) {
  return "page=1&deleteCategory=" + Enc(id) + "&direction=&id=" + Enc(id);
}

}  // namespace mirvanel
