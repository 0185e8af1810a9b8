// The XML-RPC methods the program sends, with the answers a blog gives.
#include <algorithm>

#include "tools/testblog/BlogClock.h"
#include "tools/testblog/TestBlog.h"

namespace mirvanel::testblog {

namespace {

using Params = std::vector<XmlRpcValue>;

// A position past the end and an array or struct param both read as an empty string, so callers
// can index freely after Need.
std::string Param(const Params& p, size_t i) { return i < p.size() ? p[i].AsText() : std::string(); }

// Checks only the count; each method still reads by position, with p[1] and p[2] as user and
// password in every method but blogger.deletePost.
void Need(const Params& p, size_t n) {
  if (p.size() < n) throw XmlRpcFault{-32602, "expected " + std::to_string(n) + " parameters"};
}

// The reference points into s.posts and stays usable only while no post is added or erased.
Post& FindPostOrFault(BlogState& s, const std::string& id) {
  Post* post = s.FindPost(id);
  if (!post) throw XmlRpcFault{404, "글이 존재하지 않습니다 (" + id + ")"};
  return *post;
}

// Linear scan over the configured blogs; a fault here stops the method before it changes any
// state.
void CheckBlog(const BlogState& s, const std::string& blogId) {
  for (const Blog& b : s.blogs)
    if (b.id == blogId) return;
  throw XmlRpcFault{404, "블로그가 존재하지 않습니다 (" + blogId + ")"};
}

// Takes the fields a post struct carries; absent ones stay as they are.
void ApplyPostStruct(Post& post, const XmlRpcValue& fields, const XmlRpcValue* publish) {
  if (const XmlRpcValue* v = fields.Member("title")) post.title = v->AsText();
  if (const XmlRpcValue* v = fields.Member("description")) post.description = v->AsText();
  if (const XmlRpcValue* v = fields.Member("dateCreated")) post.dateCreated = v->AsText();
  if (const XmlRpcValue* v = fields.Member("mt_keywords")) post.keywords = v->AsText();
  // mt_allow_comments and mt_allow_pings go through atoi, so "1" gives 1 while "true" or any text
  // that does not start with a number gives 0.
  if (const XmlRpcValue* v = fields.Member("mt_allow_comments")) post.allowComments = std::atoi(v->AsText().c_str());
  if (const XmlRpcValue* v = fields.Member("mt_allow_pings")) post.allowPings = std::atoi(v->AsText().c_str());
  // A categories member replaces the whole list; entries that are empty or are structs (AsText
  // gives "") are dropped, so ["News", ""] leaves just News.
  if (const XmlRpcValue* v = fields.Member("categories")) {
    post.categories.clear();
    for (const XmlRpcValue& c : v->items)
      if (!c.AsText().empty()) post.categories.push_back(c.AsText());
  }
  // Only "1" or "true" publish; any other flag, such as "0" or "yes", unpublishes, and a null
  // pointer leaves the flag as it was.
  if (publish) post.publish = publish->AsText() == "1" || publish->AsText() == "true";
}

// Builds the struct that metaWeblog.getPost and getRecentPosts return; link and permaLink are the
// same address, e.g. post 7 gets Url("/7").
XmlRpcValue PostStruct(const TestBlog& blog, const BlogState& s, const Post& p) {
  XmlRpcValue cats = XmlRpcValue::Arr();
  for (const std::string& c : p.categories) cats.Add(XmlRpcValue::Str(c));
  XmlRpcValue v = XmlRpcValue::Obj();
  std::string link = blog.Url("/" + p.id);
  v.Set("postid", XmlRpcValue::Str(p.id))
      .Set("title", XmlRpcValue::Str(p.title))
      .Set("description", XmlRpcValue::Str(p.description))
      .Set("link", XmlRpcValue::Str(link))
      .Set("permaLink", XmlRpcValue::Str(link))
      .Set("userid", XmlRpcValue::Str(s.user))
      .Set("dateCreated", XmlRpcValue::Date(BlogLocalDate(p.dateCreated)))
      .Set("categories", cats)
      .Set("publish", XmlRpcValue::Bool(p.publish))
      .Set("mt_allow_pings", XmlRpcValue::Int(p.allowPings))
      .Set("mt_allow_comments", XmlRpcValue::Int(p.allowComments))
      .Set("mt_keywords", XmlRpcValue::Str(p.keywords));
  return v;
}

}  // namespace

void TestBlog::RegisterBlogMethods() {
  // The fields of each blog struct and their order come from s.blogMembers; names other than url,
  // blogid and blogName are skipped, so an empty list yields empty structs.
  RegisterMethod("blogger.getUsersBlogs", [](TestBlog&, BlogState& s, const Params& p) {
    Need(p, 3);
    CheckLogin(s, Param(p, 1), Param(p, 2));
    XmlRpcValue list = XmlRpcValue::Arr();
    for (const Blog& b : s.blogs) {
      XmlRpcValue v = XmlRpcValue::Obj();
      for (const std::string& m : s.blogMembers) {
        if (m == "url") v.Set(m, XmlRpcValue::Str(b.url));
        else if (m == "blogid") v.Set(m, XmlRpcValue::Str(b.id));
        else if (m == "blogName") v.Set(m, XmlRpcValue::Str(b.name));
      }
      list.Add(std::move(v));
    }
    return list;
  });

  // Each category is reported under the name FullCategoryName builds for it, not only its own
  // name.
  RegisterMethod("mt.getCategoryList", [](TestBlog&, BlogState& s, const Params& p) {
    Need(p, 3);
    CheckLogin(s, Param(p, 1), Param(p, 2));
    CheckBlog(s, Param(p, 0));
    XmlRpcValue list = XmlRpcValue::Arr();
    for (const Category& c : s.categories)
      list.Add(XmlRpcValue::Obj()
                   .Set("categoryId", XmlRpcValue::Str(c.id))
                   .Set("categoryName", XmlRpcValue::Str(s.FullCategoryName(c))));
    return list;
  });

  RegisterMethod("metaWeblog.getPost", [](TestBlog& blog, BlogState& s, const Params& p) {
    Need(p, 3);
    CheckLogin(s, Param(p, 1), Param(p, 2));
    return PostStruct(blog, s, FindPostOrFault(s, Param(p, 0)));
  });

  RegisterMethod("metaWeblog.newPost", [](TestBlog&, BlogState& s, const Params& p) {
    Need(p, 4);
    CheckLogin(s, Param(p, 1), Param(p, 2));
    CheckBlog(s, Param(p, 0));
    if (p[3].type != XmlRpcValue::Type::Struct) throw XmlRpcFault{-32602, "the post must be a struct"};
    // The counter advances only after every check has passed, so a refused call uses up no id; the
    // map is keyed by the number and the post keeps its decimal text, e.g. 12 and "12".
    int64_t id = s.nextPostId++;
    Post post;
    post.id = std::to_string(id);
    post.blogId = Param(p, 0);
    // The optional fifth param is the publish flag; without it the new post keeps the default flag
    // of Post.
    ApplyPostStruct(post, p[3], p.size() > 4 ? &p[4] : nullptr);
    s.posts[id] = post;
    return XmlRpcValue::Str(post.id);
  });

  RegisterMethod("metaWeblog.editPost", [](TestBlog&, BlogState& s, const Params& p) {
    Need(p, 4);
    CheckLogin(s, Param(p, 1), Param(p, 2));
    // No blog check here: the post is looked up first, so an unknown id faults before the struct
    // check.
    Post& post = FindPostOrFault(s, Param(p, 0));
    if (p[3].type != XmlRpcValue::Type::Struct) throw XmlRpcFault{-32602, "the post must be a struct"};
    ApplyPostStruct(post, p[3], p.size() > 4 ? &p[4] : nullptr);
    return XmlRpcValue::Bool(true);
  });

  RegisterMethod("metaWeblog.newMediaObject", [](TestBlog& blog, BlogState& s, const Params& p) {
    Need(p, 4);
    CheckLogin(s, Param(p, 1), Param(p, 2));
    CheckBlog(s, Param(p, 0));
    const XmlRpcValue* bits = p[3].Member("bits");
    const XmlRpcValue* name = p[3].Member("name");
    if (!bits || !name) throw XmlRpcFault{-32602, "bits and name are required"};
    // bits->text already holds the bytes the parser decoded from base64; the name goes through
    // AsText, so a non-scalar name becomes "".
    MediaObject& m = blog.StoreMedia(s, name->AsText(), bits->text);
    return XmlRpcValue::Obj().Set("url", XmlRpcValue::Str(m.url));
  });

  RegisterMethod("mt.setPostCategories", [](TestBlog&, BlogState& s, const Params& p) {
    Need(p, 4);
    CheckLogin(s, Param(p, 1), Param(p, 2));
    Post& post = FindPostOrFault(s, Param(p, 0));
    // Filed by id, as real servers do: an id the blog does not know ("0",
    // the blog itself, among them) files the post nowhere, whatever name
    // comes with it.
    std::vector<std::string> names;
    // If the fourth param is not an array its item list is empty and the post ends up with no
    // categories.
    for (const XmlRpcValue& c : p[3].items) {
      const XmlRpcValue* id = c.Member("categoryId");
      // Throwing here, before the assignment below, leaves the post's categories as they were even
      // when earlier entries were valid.
      if (!id && !c.Member("categoryName")) throw XmlRpcFault{-32602, "category without id or name"};
      if (!id) continue;
      for (const Category& known : s.categories)
        if (known.id == id->AsText()) names.push_back(s.FullCategoryName(known));
    }
    // Replaces the list wholesale; the same known id given twice files the post twice under that
    // name.
    post.categories = names;
    return XmlRpcValue::Bool(true);
  });

  RegisterMethod("blogger.deletePost", [](TestBlog&, BlogState& s, const Params& p) {
    Need(p, 4);
    // Here the post id is the second param and the login the third and fourth; nothing reads the
    // first.
    CheckLogin(s, Param(p, 2), Param(p, 3));
    Post& post = FindPostOrFault(s, Param(p, 1));
    // The map is keyed by the number, so the text id that newPost made with to_string is converted
    // back.
    s.posts.erase(std::stoll(post.id));
    return XmlRpcValue::Bool(true);
  });

  RegisterMethod("metaWeblog.getRecentPosts", [](TestBlog& blog, BlogState& s, const Params& p) {
    Need(p, 4);
    CheckLogin(s, Param(p, 1), Param(p, 2));
    CheckBlog(s, Param(p, 0));
    // atoll turns a non-numeric, zero or negative count into an empty list.
    long long count = std::atoll(Param(p, 3).c_str());
    XmlRpcValue list = XmlRpcValue::Arr();
    // Walks from the highest id down, newest first since newPost hands out rising ids; posts of
    // other blogs do not use up the count, so count 2 over ids 5 (other blog), 4, 3 gives 4 and 3.
    for (auto it = s.posts.rbegin(); it != s.posts.rend() && count > 0; ++it) {
      if (it->second.blogId != Param(p, 0)) continue;
      list.Add(PostStruct(blog, s, it->second));
      --count;
    }
    return list;
  });
}

}  // namespace mirvanel::testblog
