/*
 * Serves the admin half of the test blog: a category form that edits BlogState::categories in
 * place, and an export that renders the whole state as one XML document. AddBlogAdmin registers
 * both handlers, and each reaches the state through TestBlog::WithState, so form edits and export
 * reads happen under the blog's lock. ApplyCategoryForm makes at most one edit per form.
 * ExportDocument walks the category tree through WriteCategories, then writes each post through
 * WritePost, which also matches attachment markup against the media map to find sizes.
 */
#include "tools/testblog/BlogAdmin.h"

#include <algorithm>
#include <cstdlib>

#include "common/TextHelpers.h"
#include "tools/testblog/BlogClock.h"
#include "tools/testblog/BlogPages.h"

namespace mirvanel::testblog {

namespace {

void Html(HttpResponse& response, int status, const char* reason, const std::string& body) {
  response.status = status;
  response.reason = reason;
  response.headers.emplace_back("Content-Type", "text/html; charset=utf-8");
  response.body = body;
}

// The token itself is not compared with the tokens AddBlogPages hands out. A header such as
// "BLOGSESSION=x" passes, while "BLOGSESSION=;" or the name with nothing after its '=' at the
// header's end does not.
bool HasSession(const HttpRequest& request) {
  const std::string cookies = request.Header("Cookie");
  const std::string mark = std::string(kSessionCookie) + "=";
  std::string::size_type at = cookies.find(mark);
  return at != std::string::npos && at + mark.size() < cookies.size() && cookies[at + mark.size()] != ';';
}

// The moment a post was written, which Unix seconds carry without a zone.
int64_t UnixOf(const std::string& sent) {
  int64_t seconds = 0;
  // An unreadable dateCreated yields 0, and that 0 then fills every timestamp WritePost emits for
  // the post.
  return SentDateUnix(sent, seconds) ? seconds : 0;
}

// Only the first action present applies, in the order delete, add, move, rename; a form carrying
// both deleteCategory and newCategory only deletes.
void ApplyCategoryForm(BlogState& s, const std::string& body) {
  const std::string id = FormValue(body, "id");
  const std::string remove = FormValue(body, "deleteCategory");
  const std::string direction = FormValue(body, "direction");
  const std::string added = FormValue(body, "newCategory");
  const std::string renamed = FormValue(body, "modifyCategoryName");
  auto find = [&](const std::string& which) {
    return std::find_if(s.categories.begin(), s.categories.end(), [&](const Category& c) { return c.id == which; });
  };
  // Deletion matches the id given in deleteCategory, not the one in id, and categories under the
  // removed one keep their parent id.
  if (!remove.empty()) {
    auto it = find(remove);
    if (it != s.categories.end()) s.categories.erase(it);
  } else if (!added.empty()) {
    Category& c = s.AddCategory(added);
    // A missing id puts the new category at the top level, parent "0"; otherwise the id is stored
    // as given, even when no category has it.
    c.parent = id.empty() ? "0" : id;
  } else if (direction == "up" || direction == "down") {
    auto it = find(id);
    if (it == s.categories.end()) return;
    // Siblings are the categories sharing this parent, and their vector order is the order
    // WriteCategories numbers as priority.
    const std::string parent = it->parent;
    // The next sibling above or below trades places with it.
    if (direction == "up") {
      // Walks backward to the nearest earlier sibling; the first sibling has none and stays put.
      for (auto other = it; other != s.categories.begin();) {
        --other;
        if (other->parent == parent) {
          std::iter_swap(it, other);
          break;
        }
      }
    } else {
      // Walks forward to the nearest later sibling; categories of other parents in between are
      // skipped, not moved.
      for (auto other = it + 1; other != s.categories.end(); ++other)
        if (other->parent == parent) {
          std::iter_swap(it, other);
          break;
        }
    }
  } else if (!renamed.empty()) {
    auto it = find(id);
    // An empty modifyCategoryName never reaches this branch, so a rename cannot blank a name.
    if (it != s.categories.end()) it->name = renamed;
  }
}

// Writes the children of parent in vector order and recurses into each, so the output nests like
// the tree; indentation is two spaces per depth plus two, so depth 0 gives 2 spaces and depth 1
// gives 4.
void WriteCategories(const BlogState& s, const std::string& parent, int depth, std::string& out) {
  int priority = 0;
  for (const Category& c : s.categories) {
    if (c.parent != parent) continue;
    std::string indent(static_cast<size_t>(depth) * 2 + 2, ' ');
    out += indent + "<category>\n";
    out += indent + "  <name>" + XmlEscape(c.name) + "</name>\n";
    // Priority counts only the siblings written so far, starting at 1 under each parent.
    out += indent + "  <priority>" + std::to_string(++priority) + "</priority>\n";
    out += indent + "  <root>0</root>\n";
    WriteCategories(s, c.id, depth + 1, out);
    out += indent + "</category>\n";
  }
}

void WritePost(const BlogState& s, const Post& p, std::string& out) {
  // Every timestamp of the post, its attachments and its comments shares this one value.
  const std::string when = std::to_string(UnixOf(p.dateCreated));
  out += "  <post slogan=\"" + XmlEscape(p.id) + "\" format=\"1.1\">\n";
  out += "    <id>" + XmlEscape(p.id) + "</id>\n";
  out += std::string("    <visibility>") + (p.publish ? "public" : "private") + "</visibility>\n";
  out += "    <title>" + XmlEscape(p.title) + "</title>\n";
  out += "    <content>" + XmlEscape(p.description) + "</content>\n";
  out += "    <location>/</location>\n    <password></password>\n";
  out += "    <acceptComment>" + std::to_string(p.allowComments) + "</acceptComment>\n";
  out += "    <acceptTrackback>" + std::to_string(p.allowPings) + "</acceptTrackback>\n";
  out += "    <published>" + when + "</published>\n";
  out += "    <created>" + when + "</created>\n";
  out += "    <modified>" + when + "</modified>\n";
  // Only the first category name of the post is exported.
  if (!p.categories.empty()) out += "    <category>" + XmlEscape(p.categories.front()) + "</category>\n";
  if (!p.keywords.empty()) out += "    <tag>" + XmlEscape(p.keywords) + "</tag>\n";
  // Each attachment markup of the body names a media object of the post.
  static const std::string kOpen = "[##_1C|", kClose = "||_##]";
  // Each search resumes one past the last opening, so every opening marker is visited, even for
  // repeated attachments.
  for (std::string::size_type a = p.description.find(kOpen); a != std::string::npos;
       a = p.description.find(kOpen, a + 1)) {
    std::string::size_type b = p.description.find(kClose, a);
    // An opening with no closing marker after it ends the scan, and that text stays in the content
    // as it is.
    if (b == std::string::npos) break;
    const std::string name = p.description.substr(a + kOpen.size(), b - a - kOpen.size());
    int64_t size = 0;
    // The size comes from the last media object, in key order, whose url ends with the name; a
    // name matching none is still written, with size 0.
    for (const auto& [key, m] : s.media)
      if (m.url.size() > name.size() && m.url.compare(m.url.size() - name.size(), name.size(), name) == 0)
        size = m.size;
    out += "    <attachment mime=\"application/octet-stream\" size=\"" + std::to_string(size) +
           "\" width=\"0\" height=\"0\">\n";
    out += "      <name>" + XmlEscape(name) + "</name>\n      <label>" + XmlEscape(name) + "</label>\n";
    out += "      <enclosure>0</enclosure>\n      <attached>" + when + "</attached>\n";
    out += "      <downloads>0</downloads>\n    </attachment>\n";
  }
  for (const Comment& c : p.comments) {
    out += "    <comment>\n      <id>" + XmlEscape(c.id) + "</id>\n";
    out += "      <commenter id=\"0\">\n        <name>" + XmlEscape(c.name) +
           "</name>\n        <homepage></homepage>\n        <ip>127.0.0.1</ip>\n      </commenter>\n";
    out += "      <content>" + XmlEscape(c.content) + "</content>\n";
    // Comments have no date of their own, so they take the post's.
    out += "      <password></password>\n      <secret>0</secret>\n      <written>" + when + "</written>\n";
    out += "    </comment>\n";
  }
  out += "  </post>\n";
}

}  // namespace

std::string ExportDocument(const BlogState& s) {
  std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<blog type=\"tattertools/1.1\" migrational=\"false\">\n";
  // The setting block is fixed text apart from the user and the first blog's name; an empty blog
  // list writes an empty title.
  out += "  <setting>\n    <name>" + XmlEscape(s.user) + "</name>\n    <title>" +
         XmlEscape(s.blogs.empty() ? std::string() : s.blogs.front().name) +
         "</title>\n    <description></description>\n    <timezone>Asia/Seoul</timezone>\n  </setting>\n";
  // Top-level categories are those whose parent is "0"; a category whose parent id names no
  // category is never reached.
  WriteCategories(s, "0", 0, out);
  // Posts follow in the map's key order, that is, by numeric id.
  for (const auto& [key, post] : s.posts) WritePost(s, post, out);
  out += "</blog>\n";
  return out;
}

void AddBlogAdmin(TestBlog& blog) {
  auto categoryForm = [](TestBlog& b, const HttpRequest& rq, HttpResponse& rs) {
    // Without the session the redirect is sent before the state is touched, so the form is neither
    // recorded nor applied.
    if (!HasSession(rq)) {
      Html(rs, 302, "Found", "");
      rs.headers.emplace_back("Location", "/login");
      return;
    }
    b.WithState([&](BlogState& s) {
      // The raw body and Cookie header are recorded before the edit, so a form that changes
      // nothing is still kept.
      s.adminForms.push_back(AdminForm{rq.body, rq.Header("Cookie")});
      ApplyCategoryForm(s, rq.body);
    });
    Html(rs, 200, "OK", "<html><body><h1>카테고리</h1></body></html>\n");
  };
  blog.RegisterHandler("POST", "/owner/entry/category", categoryForm);
  blog.RegisterHandler("POST", "/blog/owner/entry/category", categoryForm);

  blog.RegisterHandler("GET", "/export/", [](TestBlog& b, const HttpRequest& rq, HttpResponse& rs) {
    bool right = false;
    std::string document;
    b.WithState([&](BlogState& s) {
      // The query is stored before the password is checked, so a refused export still leaves its
      // query behind.
      s.lastExportQuery = rq.query;
      right = FormValue(rq.query, "pass") == s.password;
      // The document is built under the lock from one consistent state and moved into the response
      // afterwards.
      if (right) document = ExportDocument(s);
    });
    if (!right) return Html(rs, 403, "Forbidden", "<html><body><h1>Forbidden</h1></body></html>\n");
    rs.status = 200;
    rs.reason = "OK";
    rs.headers.emplace_back("Content-Type", "text/xml; charset=utf-8");
    rs.body = std::move(document);
  });
}

}  // namespace mirvanel::testblog
