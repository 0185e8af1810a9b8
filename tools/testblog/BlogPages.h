// The blog's web side, beside its XML-RPC: the page of each post with its
// attachments as links, attachment addresses that answer HEAD with and
// without a Location, and the admin login form that hands out a session
// cookie. Draft posts are shown only to a logged-in session, as a blog keeps
// its drafts private.
#pragma once

#include <string>

#include "tools/testblog/TestBlog.h"

namespace mirvanel::testblog {

// The cookie the admin login sets.
inline constexpr const char* kSessionCookie = "BLOGSESSION";

// Registers, on top of what the blog serves already:
// - "POST /login": form loginid, password (URL-encoded); right: 302 to
//   "/owner/" with Set-Cookie BLOGSESSION; wrong: 200 with the form again.
// - "GET /login": the form.
// - "GET /<postid>": the post's page (its "link"); a draft needs the session.
//   Each attachment markup "[##_1C|name||_##]" of the body becomes a link to
//   the media object whose address ends in "/name", written in turn as a
//   root-relative, an absolute and a scheme-relative address; markup naming
//   no media object is left out.
// - "HEAD"/"GET /redirect/<id>/<name>": 302 with the relative Location
//   "/attachment/<id>/<name>".
// - "HEAD"/"GET /download/<id>/<name>": the media object with
//   "Content-Disposition: attachment" and no Location.
void AddBlogPages(TestBlog& blog);

// The URL-decoded value of one field of a query or form body; "" when absent.
std::string FormValue(const std::string& body, const std::string& name);

}  // namespace mirvanel::testblog
