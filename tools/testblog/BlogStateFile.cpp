/*
 * Saves BlogState to a file as one XML-RPC call whose single parameter holds the counters,
 * categories, posts and media, and loads it back. The blog's address is saved with the state, and
 * on load every occurrence of the old address in post bodies and media urls becomes the new one.
 * Loading builds a full copy and replaces the caller's state only when every number parsed and all
 * id counters are at least 1. User, password, blogs and admin records are not in the file and
 * survive a load unchanged.
 */
#include "tools/testblog/BlogStateFile.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

#include "tools/testblog/XmlRpcValue.h"

namespace mirvanel::testblog {
namespace {

using V = XmlRpcValue;

V Strings(const std::vector<std::string>& list) {
  V a = V::Arr();
  for (const std::string& s : list) a.Add(V::Str(s));
  return a;
}

std::string Text(const V& v, const char* name) {
  const V* m = v.Member(name);
  return m ? m->AsText() : std::string();
}

// An absent member reads as 0, while text that is no number makes std::stoll throw, which
// LoadBlogState turns into a failed load.
int64_t Number(const V& v, const char* name) {
  std::string t = Text(v, name);
  return t.empty() ? 0 : std::stoll(t);
}

// A missing member yields a static empty list, so callers can loop without a check.
const std::vector<V>& Items(const V& v, const char* name) {
  static const std::vector<V> none;
  const V* m = v.Member(name);
  return m ? m->items : none;
}

std::string Moved(std::string text, const std::string& from, const std::string& to) {
  // An empty from would match everywhere, so it leaves the text alone, as does an unchanged
  // address.
  if (from.empty() || from == to) return text;
  // The next search starts after the inserted text, so it is not scanned again: replacing "a" by
  // "ab" in "aa" gives "abab".
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

}  // namespace

bool SaveBlogState(const BlogState& state, const std::string& address, const std::string& path) {
  V root = V::Obj();
  root.Set("address", V::Str(address));
  root.Set("nextPostId", V::Int(state.nextPostId));
  root.Set("nextMediaId", V::Int(state.nextMediaId));
  root.Set("nextCategoryId", V::Int(state.nextCategoryId));
  V categories = V::Arr();
  for (const Category& c : state.categories)
    categories.Add(V::Obj().Set("id", V::Str(c.id)).Set("name", V::Str(c.name)).Set("parent", V::Str(c.parent)));
  root.Set("categories", std::move(categories));
  V posts = V::Arr();
  for (const auto& [key, p] : state.posts) {
    V comments = V::Arr();
    for (const Comment& c : p.comments)
      comments.Add(V::Obj().Set("id", V::Str(c.id)).Set("name", V::Str(c.name)).Set("content", V::Str(c.content)));
    // The map key is saved beside the id, so loading puts each post back under the same key.
    posts.Add(V::Obj()
                  .Set("key", V::Int(key))
                  .Set("id", V::Str(p.id))
                  .Set("blogId", V::Str(p.blogId))
                  .Set("title", V::Str(p.title))
                  .Set("description", V::Str(p.description))
                  .Set("dateCreated", V::Str(p.dateCreated))
                  .Set("categories", Strings(p.categories))
                  .Set("keywords", V::Str(p.keywords))
                  .Set("allowComments", V::Int(p.allowComments))
                  .Set("allowPings", V::Int(p.allowPings))
                  .Set("publish", V::Bool(p.publish))
                  .Set("comments", std::move(comments)));
  }
  root.Set("posts", std::move(posts));
  V media = V::Arr();
  // Only media metadata is saved; the file path is rebuilt from mediaFolder and the id on load.
  for (const auto& [key, m] : state.media)
    media.Add(V::Obj()
                  .Set("key", V::Int(key))
                  .Set("id", V::Str(m.id))
                  .Set("name", V::Str(m.name))
                  .Set("url", V::Str(m.url))
                  .Set("size", V::Int(m.size)));
  root.Set("media", std::move(media));

  XmlRpcCall call;
  call.method = "testblog.state";
  call.params.push_back(std::move(root));
  // Writing a side file and then renaming it replaces the state file only after the whole text was
  // flushed.
  std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << WriteXmlRpcCall(call);
    // A failed flush returns before the rename, so the previous state file is kept.
    if (!out.flush()) return false;
  }
  return std::rename(temp.c_str(), path.c_str()) == 0;
}

bool LoadBlogState(BlogState& state, const std::string& newAddress, const std::string& path) {
  struct stat st{};
  // No file means nothing was saved yet, so the state stays as it is and the load counts as
  // success.
  if (stat(path.c_str(), &st) != 0) return true;
  std::ifstream in(path, std::ios::binary);
  std::stringstream body;
  body << in.rdbuf();
  XmlRpcCall call;
  std::string error;
  // A read error, unparsable text or a parameter count other than one fails without touching the
  // state.
  if (!in || !ParseXmlRpcCall(body.str(), call, error) || call.params.size() != 1) return false;
  const V& root = call.params[0];
  const std::string oldAddress = Text(root, "address");
  try {
    // Changes go into a copy, so any failure below leaves the caller's state whole.
    BlogState loaded = state;
    loaded.nextPostId = Number(root, "nextPostId");
    loaded.nextMediaId = Number(root, "nextMediaId");
    loaded.nextCategoryId = Number(root, "nextCategoryId");
    loaded.categories.clear();
    for (const V& c : Items(root, "categories"))
      loaded.categories.push_back(Category{Text(c, "id"), Text(c, "name"), Text(c, "parent")});
    loaded.posts.clear();
    for (const V& v : Items(root, "posts")) {
      Post p;
      p.id = Text(v, "id");
      p.blogId = Text(v, "blogId");
      p.title = Text(v, "title");
      p.description = Moved(Text(v, "description"), oldAddress, newAddress);
      p.dateCreated = Text(v, "dateCreated");
      for (const V& c : Items(v, "categories")) p.categories.push_back(c.AsText());
      p.keywords = Text(v, "keywords");
      p.allowComments = static_cast<int>(Number(v, "allowComments"));
      p.allowPings = static_cast<int>(Number(v, "allowPings"));
      // Only the text "1" reads as published; any other text leaves the post a draft.
      p.publish = Text(v, "publish") == "1";
      for (const V& c : Items(v, "comments"))
        p.comments.push_back(Comment{Text(c, "id"), Text(c, "name"), Text(c, "content")});
      // Posts sharing a key overwrite each other, and the later one is kept.
      loaded.posts[Number(v, "key")] = std::move(p);
    }
    loaded.media.clear();
    for (const V& v : Items(root, "media")) {
      MediaObject m;
      m.id = Text(v, "id");
      m.name = Text(v, "name");
      // The file path is derived from the current mediaFolder, not stored, so media follow a moved
      // folder.
      m.file = state.mediaFolder + "/" + m.id + ".bin";
      m.url = Moved(Text(v, "url"), oldAddress, newAddress);
      m.size = Number(v, "size");
      loaded.media[Number(v, "key")] = std::move(m);
    }
    // Counters below 1 reject the file, and an absent counter reads as 0, so it fails here too.
    if (loaded.nextPostId < 1 || loaded.nextMediaId < 1 || loaded.nextCategoryId < 1) return false;
    state = std::move(loaded);
  } catch (const std::exception&) {
    return false;  // a number that is not one: the file is not ours
  }
  return true;
}

}  // namespace mirvanel::testblog
