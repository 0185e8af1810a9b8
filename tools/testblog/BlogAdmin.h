// The blog's administration side that has no XML-RPC call: the category form
// (add, move, rename, delete a folder) and the export of the whole blog, in
// the layout the blog host writes: the setting and the category tree first,
// then every post with its attachments and comments.
#pragma once

#include "tools/testblog/BlogPages.h"
#include "tools/testblog/TestBlog.h"

namespace mirvanel::testblog {

// Registers, on top of what the blog serves already:
// - "POST /owner/entry/category" and "POST /blog/owner/entry/category": the
//   category form (URL-encoded fields page, deleteCategory, direction, id,
//   newCategory, modifyCategoryName). Without the admin login's session
//   cookie (kSessionCookie, AddBlogPages) it answers
//   302 to the login page and changes nothing; with it every form is kept in
//   BlogState::adminForms and answered 200.
// - "GET /export/": the export; the query's "pass" must be the password
//   (403 otherwise). "vname" is not checked; the query is kept in
//   BlogState::lastExportQuery.
void AddBlogAdmin(TestBlog& blog);

// The export document of the blog's current state.
std::string ExportDocument(const BlogState& state);

}  // namespace mirvanel::testblog
