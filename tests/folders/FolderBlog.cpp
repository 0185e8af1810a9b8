/*
 * Sets up an account in a temporary catalogue file that is logged into a loopback blog with pages
 * and an admin side. The constructor starts the blog with its folders, logs in through
 * getUsersBlogs, registers the login row and loads the categories, in that order. The helpers then
 * add posts straight into the blog's state and catalogue rows through the account. Rows reads the
 * files table back over a second connection, and Served counts the requests the blog logged.
 */
#include "FolderBlog.h"

#include <gtest/gtest.h>

#include "common/FieldScrambler.h"
#include "platform/TextCodec.h"
#include "tools/testblog/BlogAdmin.h"
#include "tools/testblog/BlogPages.h"

namespace mirvanel::test {

// The header "[::FILES::] size-parts-name" is converted to exchange text, scrambled with the
// shared key and wrapped in a value element, and rest follows it unchanged.
std::string IndexPostBody(std::int64_t size, std::int64_t parts, const std::string& name, const std::string& rest) {
  const std::string header = "[::FILES::] " + std::to_string(size) + "-" + std::to_string(parts) + "-" + name;
  return "<value>" + EncryptStr(ToExchangeText(header), kScrambleKey) + "</value>" + rest;
}

namespace {
testblog::TestBlog::Options BlogOptions() {
  testblog::TestBlog::Options o;
  o.user = FolderBlog::kUser;
  o.password = FolderBlog::kPassword;
  return o;
}
}  // namespace

FolderBlog::FolderBlog(const std::vector<std::string>& folders) : blog(BlogOptions()) {
  testblog::AddBlogPages(blog);
  testblog::AddBlogAdmin(blog);
  blog.WithState([&](testblog::BlogState& s) {
    // Folders go into the blog's state before Start, so the later category load on the account
    // finds them.
    for (const std::string& f : folders) s.AddCategory(f);
  });
  EXPECT_TRUE(blog.Start());
  account = std::make_unique<Ttistory>(tmp.file("main.db"));
  account->SetClock(clock);
  account->SetLogin(blog.Url("/"), blog.Url("/login"), kUser, kPassword, 6);
  std::string error;
  // The account must have a blog from getUsersBlogs before FindOrAddLogin and LoadCategories; each
  // step's error is expected to stay empty.
  account->GetUsersBlogs(nullptr, error);
  EXPECT_EQ(error, "");
  account->FindOrAddLogin();
  account->LoadCategories(error);
  EXPECT_EQ(error, "");
}

FolderBlog::~FolderBlog() { blog.Stop(); }

std::string FolderBlog::AddPost(const std::string& description, const std::string& category,
                                const std::string& dateCreated) {
  std::string id;
  blog.WithState([&](testblog::BlogState& s) {
    testblog::Post p;
    // Ids come from the blog's own counter and the post is stored under that number, so each added
    // post gets a fresh id that FindPost and the post's title both carry.
    const std::int64_t n = s.nextPostId++;
    p.id = id = std::to_string(n);
    p.blogId = std::string(1, '1');
    p.title = id;
    p.description = description;
    p.dateCreated = dateCreated;
    if (!category.empty()) p.categories.push_back(category);
    s.posts[n] = p;
  });
  return id;
}

Tfilerec FolderBlog::AddStoredFile(const std::string& name, std::int64_t size, const std::string& categoryName,
                                   const std::string& categoryId) {
  Tfilerec rec;
  rec.filename = name;
  rec.size = size;
  rec.rcount = 1;
  rec.categoryid = categoryId;
  rec.wdate = 46000.5;
  // The post body is a one-part index post for the file, filed under the folder's name on the
  // blog, while the row gets the folder's id.
  rec.postid = AddPost(IndexPostBody(size, 1, name), categoryName);
  const TtistoryAccount a = account->Account();
  auto added = account->AddFileRow(a.apiurl, a.userid, rec);
  // The row as the account stored it, including its new ID; if adding failed the expectation
  // already fails and the unsaved record is returned.
  EXPECT_TRUE(added.has_value());
  return added ? *added : rec;
}

std::vector<FolderBlog::Row> FolderBlog::Rows() {
  // A connection of its own, as another reader of the file would see it.
  TSqlite db;
  db.Open(tmp.file("main.db"));
  TSqliteStatement st =
      db.Prepare("select ID,login_id,filename,size,wdate,categoryid,postid,rcount from files order by ID");
  std::vector<Row> rows;
  while (st.Step()) {
    Row r;
    r.id = st.Int(0);
    r.loginid = st.Int(1);
    r.filename = st.Text(2);
    r.size = st.Int64(3);
    r.wdate = st.Int64(4);
    r.categoryid = st.Text(5);
    r.postid = st.Text(6);
    r.rcount = st.Int(7);
    rows.push_back(r);
  }
  return rows;
}

TtransAccount FolderBlog::JobAccount() {
  return TtransAccount::From(account->Account());
}

int FolderBlog::Served(const std::string& method, const std::string& path) {
  int n = 0;
  for (const auto& r : blog.Log())
    if (r.method == method && r.target.rfind(path, 0) == 0) ++n;
  return n;
}

}  // namespace mirvanel::test
