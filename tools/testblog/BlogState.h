// What the test blog holds. Plain structures: methods and path handlers added
// later read and change them under TestBlog::Lock().
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace mirvanel::testblog {

struct Blog {
  std::string id, name, url;
};

struct Category {
  std::string id, name;
  std::string parent = "0";  // id of the category it sits under, "0" = the blog
};

// A reader's comment under a post; only the export shows comments.
struct Comment {
  std::string id, name, content;
};

struct Post {
  std::string id, blogId;
  std::string title, description;
  std::string dateCreated;  // as the client sent it ("yyyymmddThh:nn:ss")
  std::vector<std::string> categories;  // names
  std::string keywords;
  int allowComments = 1, allowPings = 0;
  bool publish = false;
  std::vector<Comment> comments;
};

// A category form the admin side received, as sent.
struct AdminForm {
  std::string body;
  std::string cookie;  // the request's Cookie header
};

// An uploaded media object; its bytes live in a file of the media folder.
struct MediaObject {
  std::string id, name, file, url;
  int64_t size = 0;
};

struct BlogState {
  std::string user, password;
  std::vector<Blog> blogs;
  // The members of each blog in getUsersBlogs answers, in the order written
  // ("url", "blogid", "blogName"); a name left out is not sent.
  std::vector<std::string> blogMembers{"url", "blogid", "blogName"};
  std::vector<Category> categories;
  std::map<int64_t, Post> posts;  // by numeric id, oldest first
  std::map<int64_t, MediaObject> media;
  int64_t nextPostId = 1;
  int64_t nextMediaId = 1;
  int64_t nextCategoryId = 1;
  std::string mediaFolder;
  std::vector<AdminForm> adminForms;  // category forms taken, oldest first
  std::string lastExportQuery;        // query of the last export asked for

  Post* FindPost(const std::string& id);
  const Category* FindCategory(const std::string& idOrName) const;
  // A sub-category is named by its parents' names and its own joined by
  // "/", as the hosted blogs name it in category lists and posts.
  std::string FullCategoryName(const Category& c) const;
  Category& AddCategory(const std::string& name);
};

}  // namespace mirvanel::testblog
