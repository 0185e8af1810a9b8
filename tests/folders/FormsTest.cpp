// The account's admin side against the loopback blog: the admin login and its
// three minutes, the category forms, post links, part addresses and rename.
#include <gtest/gtest.h>

#include <functional>

#include "FolderBlog.h"
#include "common/Base64.h"
#include "common/TimeHelpers.h"
#include "engine/CategoryForm.h"
#include "engine/IndexHeader.h"
#include "platform/TextCodec.h"
#include "tools/testblog/BlogAdmin.h"
#include "tools/testblog/BlogClock.h"

namespace mirvanel {
namespace {

using test::FolderBlog;
using test::IndexPostBody;

// The form address drops whatever follows the login URL's last '/' and appends
// "owner/entry/category"; text with no '/' is kept whole and gets "/owner/entry/category".
TEST(CategoryForm, AddressSitsBesideTheLoginPage) {
  const struct {
    const char* loginurl;
    const char* address;
  } cases[] = {
      {"http://example.org/blog/login", "http://example.org/blog/owner/entry/category"},
      {"http://kim.example.org/login", "http://kim.example.org/owner/entry/category"},
      {"http://example.org/", "http://example.org/owner/entry/category"},
      {"login", "login/owner/entry/category"},
  };
  for (const auto& c : cases) EXPECT_EQ(CategoryForm::Address(c.loginurl), c.address) << c.loginurl;
}

// One admin login serves category forms for three minutes on the account's clock, and a new
// getUsersBlogs login resets that age.
TEST(AdminLogin, OneLoginServesThreeMinutesAndANewAccountLogsInAgain) {
  FolderBlog f;
  Ttistory& t = *f.account;
  // The first form needs an admin login, so exactly one POST to the login path is logged.
  EXPECT_TRUE(t.AddCategory("0", "a"));
  EXPECT_EQ(f.Served("POST", "/login"), 1);

  // 179000 ms on the manual clock is still under three minutes, so this rename reuses the first
  // admin session.
  f.clock->Advance(179000);
  EXPECT_TRUE(t.RenameCategory("1", "b"));
  EXPECT_EQ(f.Served("POST", "/login"), 1);

  // Another 2000 ms makes 181 seconds, past three minutes, so the next form logs in again.
  f.clock->Advance(2000);
  EXPECT_TRUE(t.RenameCategory("1", "c"));
  EXPECT_EQ(f.Served("POST", "/login"), 2);

  // A new login (getUsersBlogs) forgets the admin session's age.
  std::string error;
  t.GetUsersBlogs(nullptr, error);
  EXPECT_TRUE(t.RenameCategory("1", "d"));
  EXPECT_EQ(f.Served("POST", "/login"), 3);
}

// Each case checks the exact form body, that the session cookie went with it, and how the blog's
// folders changed; the blog starts with "문서" under id 1 and "Music" under id 2.
TEST(CategoryForms, EachFormPostsItsBodyWithTheSessionCookie) {
  const struct {
    const char* what;
    std::function<bool(Ttistory&)> run;
    const char* body;
    std::function<void(const testblog::BlogState&)> check;
  } cases[] = {
      {"add", [](Ttistory& t) { return t.AddCategory("1", "새 폴더 A"); },
       "page=1&deleteCategory=&direction=&id=1&newCategory=%EC%83%88%20%ED%8F%B4%EB%8D%94%20A",
       [](const testblog::BlogState& s) {
         // The add case's first argument becomes the parent, so the new folder is third with
         // parent "1", and its name is percent-encoded in newCategory.
         ASSERT_EQ(s.categories.size(), 3u);
         EXPECT_EQ(s.categories[2].name, "새 폴더 A");
         EXPECT_EQ(s.categories[2].parent, "1");
       }},
      {"move", [](Ttistory& t) { return t.MoveCategory("2", "Music", "up"); },
       "page=1&deleteCategory=&direction=up&id=2&newCategory=&modifyCategoryName=Music",
       [](const testblog::BlogState& s) { EXPECT_EQ(s.categories[0].name, "Music"); }},
      {"rename", [](Ttistory& t) { return t.RenameCategory("1", "보관 문서"); },
       "page=1&deleteCategory=&direction=&id=1&newCategory=&modifyCategoryName=%EB%B3%B4%EA%B4%80%20%EB%AC%B8%EC%84%9C",
       [](const testblog::BlogState& s) { EXPECT_EQ(s.categories[0].name, "보관 문서"); }},
      {"delete", [](Ttistory& t) { return t.DeleteCategory("2"); }, "page=1&deleteCategory=2&direction=&id=2",
       [](const testblog::BlogState& s) {
         ASSERT_EQ(s.categories.size(), 1u);
         EXPECT_EQ(s.categories[0].name, "문서");
       }},
  };
  // Each case gets a fresh FolderBlog, so exactly one admin form is recorded and the category list
  // starts the same every time.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FolderBlog f;
    EXPECT_TRUE(c.run(*f.account));
    f.blog.WithState([&](testblog::BlogState& s) {
      ASSERT_EQ(s.adminForms.size(), 1u);
      EXPECT_EQ(s.adminForms[0].body, c.body);
      // The cookie named by kSessionCookie shows the form reused the admin login's session rather
      // than posting anonymously.
      EXPECT_NE(s.adminForms[0].cookie.find(std::string(testblog::kSessionCookie) + "="), std::string::npos);
      c.check(s);
    });
    // A single POST to the form path shows a form that succeeded is not sent again.
    EXPECT_EQ(f.Served("POST", "/owner/entry/category"), 1);
  }
}

// Only a delete the blog took moves files to the root, and only the account's own.
TEST(CategoryForms, DeleteMovesTheAccountsFilesToTheRootOnlyWhenTheBlogTookIt) {
  FolderBlog f;
  Ttistory& t = *f.account;
  // This account's own row, in folder "1".
  const Tfilerec mine = f.AddStoredFile("a.zip", 10, "문서", "1");
  {
    // Another account of the same catalogue whose blog also has a folder "1".
    TSqlite db;
    db.Open(f.tmp.file("main.db"));
    // A second login row in the same catalogue; its file below also sits in a folder "1" of its
    // own blog.
    db.Exec("insert into login (apiurl,loginurl,userid,password) values ('http://other/','','lee','')");
    TSqliteStatement st = db.Prepare("insert into files (login_id,filename,categoryid,postid) values (?,'b.zip','1','9')");
    // Binding the new login's rowid makes b.zip belong to the other account.
    st.Bind(1, db.LastInsertRowId());
    st.Step();
  }
  // Logging in first means the one failure queued next hits the category form itself, not the
  // login.
  ASSERT_TRUE(t.AdminLogin());
  f.blog.FailNext(1, 500);
  // The blog refused the delete, so every row must still be in folder "1".
  EXPECT_FALSE(t.DeleteCategory("1"));
  for (const auto& r : f.Rows()) EXPECT_EQ(r.categoryid, "1") << r.filename;

  EXPECT_TRUE(t.DeleteCategory("1"));
  // After an accepted delete only this account's row moves to root "0"; the other account's row
  // keeps "1".
  for (const auto& r : f.Rows()) EXPECT_EQ(r.categoryid, r.id == mine.ID ? "0" : "1") << r.filename;
}

TEST(CategoryForms, WithoutAnAcceptedLoginTheFormFails) {
  FolderBlog f;
  f.blog.FailNext(2, 403);  // the login page refuses both tries
  EXPECT_FALSE(f.account->AddCategory("0", "x"));
  // No recorded admin form shows the category form is never posted once the admin login has
  // failed.
  f.blog.WithState([](testblog::BlogState& s) { EXPECT_TRUE(s.adminForms.empty()); });
}

TEST(PostLink, IsThePostsLinkOrTheBlogsFault) {
  FolderBlog f;
  const std::string id = f.AddPost("x");
  std::string link, error;
  // The link is the post's address on the blog, its id after the root; error stays empty.
  f.account->GetPostLink(id, link, error);
  EXPECT_EQ(error, "");
  EXPECT_EQ(link, f.blog.Url("/" + id));

  link.clear();
  // An unknown post leaves link empty and turns the blog's fault into "(code) message (id)".
  f.account->GetPostLink("999", link, error);
  EXPECT_EQ(error, "(404) 글이 존재하지 않습니다 (999)");
  EXPECT_EQ(link, "");
}

TEST(FileParts, PluginsGetTheAddressesFromTheListOrThroughThePostPage) {
  FolderBlog f;
  Ttistory& t = *f.account;
  // A newer post lists its parts; an older one only names them in its markup,
  // and being a draft, its page is there only for the admin session.
  const std::string a1 = f.blog.Url("/attachment/1/aaaaaaaaaa.tmp"), a2 = f.blog.Url("/attachment/2/bbbbbbbbbb.tmp");
  const std::string listed = f.AddPost(IndexPostBody(20, 2, "listed.bin",
                                                     "<br><b>1</b>[##_1C|aaaaaaaaaa.tmp||_##]<b>2</b>[##_1C|bbbbbbbbbb.tmp||_##]"
                                                     "<br><filelink>" + Base64Encode(a1) + "|" + Base64Encode(a2) +
                                                         "|</filelink>"));
  std::string mediaUrl;
  // The old post's part is stored as blog media, so its address exists only on the blog, not in
  // the post body.
  f.blog.WithState([&](testblog::BlogState& s) { mediaUrl = f.blog.StoreMedia(s, "cccccccccc.tmp", "hello").url; });
  // The markup names the last segment of the part's address.
  const std::string segment = mediaUrl.substr(mediaUrl.rfind('/') + 1);
  const std::string old = f.AddPost(IndexPostBody(5, 1, "old.bin", "<br><b>1</b>[##_1C|" + segment + "||_##]"));
  // Both posts get catalogue rows of this account in root "0", each named by its post id.
  for (const std::string& postid : {listed, old}) {
    Tfilerec rec;
    rec.filename = postid;
    rec.size = 1;
    rec.rcount = 1;
    rec.categoryid = "0";
    rec.postid = postid;
    const TtistoryAccount a = t.Account();
    ASSERT_TRUE(t.AddFileRow(a.apiurl, a.userid, rec));
  }

  // LoadFileList returns the row count; index 0 is the listed post and index 1 the old one.
  ASSERT_EQ(t.LoadFileList(nullptr), 2);
  const char* address = nullptr;
  // LoadFileParts returns the part count of the row it loads; here both come from the filelink
  // list.
  ASSERT_EQ(t.LoadFileParts(0), 2);
  ASSERT_EQ(t.GetFilePart(0, 1, &address), 0);
  EXPECT_EQ(std::string(address), a2);
  EXPECT_EQ(f.Served("POST", "/login"), 0);  // the list needs no page

  // The old post has no list, so its one part is found through its page, which first needs an
  // admin login.
  ASSERT_EQ(t.LoadFileParts(1), 1);
  ASSERT_EQ(t.GetFilePart(1, 0, &address), 0);
  EXPECT_EQ(std::string(address), mediaUrl);
  EXPECT_EQ(t.GetFilePart(0, 0, &address), 1);  // parts of the file loaded last only
  EXPECT_EQ(t.GetFilePart(1, 1, &address), 1);

  std::vector<std::string> list;
  std::string error;
  bool fromList = true;
  // An unknown post gives the blog's fault and leaves the part list empty.
  t.GetFileParts("999", list, error, fromList);
  EXPECT_EQ(error, "(404) 글이 존재하지 않습니다 (999)");
  EXPECT_TRUE(list.empty());
}

// A stored file whose index post is published and dated.
struct Rename {
  // Stores a file, then gives its post a fixed creation time and the publish flag, and keeps the
  // original body for comparison.
  Rename() {
    rec = f.AddStoredFile("old name.zip", 123456, "문서", "1");
    f.blog.WithState([&](testblog::BlogState& s) {
      testblog::Post* p = s.FindPost(rec.postid);
      p->dateCreated = "20261001T08:30:00";
      p->publish = true;
      body = p->description;
    });
  }
  // Post returns a copy taken inside WithState, so a test can inspect it after the call returns.
  testblog::Post Post() {
    testblog::Post copy;
    f.blog.WithState([&](testblog::BlogState& s) { copy = *s.FindPost(rec.postid); });
    return copy;
  }
  // Edits counts editPost calls in the blog's log, telling whether a rename sent its edit.
  int Edits() {
    int n = 0;
    for (const auto& r : f.blog.Log()) n += r.rpcMethod == "metaWeblog.editPost";
    return n;
  }

  FolderBlog f;
  Tfilerec rec;
  std::string body;
};

TEST(Rename, KeepingTheDateRewritesOnlyNameAndTitle) {
  Rename r;
  auto& f = r.f;
  auto& rec = r.rec;
  // Quotes and non-ASCII letters in the name must survive into the title, the header and the row.
  const std::string name = "새 \"이름\".zip";
  const FolderBlog::Row before = f.Rows().at(0);
  std::string error;
  // The fourth argument keeps the post's date; the fifth, false here, is the upload flag that
  // makes a rename fail when true.
  f.account->RenameFile(rec, name, error, true, false);
  ASSERT_EQ(error, "");

  const testblog::Post p = r.Post();
  EXPECT_EQ(p.title, name);
  // The same moment, though the blog answered it in its own zone.
  std::int64_t kept = 0, written = 0;
  // SentDateUnix turns both texts into Unix seconds, so the comparison holds whatever zone the
  // blog wrote its answer in.
  ASSERT_TRUE(testblog::SentDateUnix(p.dateCreated, kept));
  ASSERT_TRUE(testblog::SentDateUnix("20261001T08:30:00", written));
  EXPECT_EQ(kept, written) << p.dateCreated;
  EXPECT_TRUE(p.publish);
  // The name goes into the header in code page 949, which every copy reads.
  const std::string header = IndexHeaderBytes(p.description);
  std::string cp949;
  ASSERT_TRUE(Utf8ToCp949("[::FILES::] 123456-1-" + name, cp949));
  EXPECT_EQ(header, cp949);
  // Everything from "</value>" on is unchanged; only the header inside the value element is
  // rewritten.
  EXPECT_EQ(p.description.substr(p.description.find("</value>")), r.body.substr(r.body.find("</value>")));

  FolderBlog::Row after = f.Rows().at(0);
  EXPECT_EQ(after.filename, name);
  // The date was kept, so wdate is unchanged, while both the row and the caller's rec take the new
  // name.
  EXPECT_EQ(after.wdate, before.wdate);
  EXPECT_EQ(rec.filename, name);
}

TEST(Rename, WithoutKeepingTheDateBothBecomeNow) {
  Rename r;
  auto& f = r.f;
  auto& rec = r.rec;
  // Taken before the rename, so the post's new date and rec.wdate must both be at or after it.
  const DateTime start = NowDateTime();
  std::string error;
  f.account->RenameFile(rec, "new.zip", error, false, false);
  ASSERT_EQ(error, "");
  const testblog::Post p = r.Post();
  EXPECT_NE(p.dateCreated, "20261001T08:30:00");
  EXPECT_GE(DateTimeToUnix(Iso8601ToDateTime(p.dateCreated)), DateTimeToUnix(start));
  // The row stores rec.wdate as Unix seconds, so the catalogue and the caller's record agree.
  EXPECT_EQ(f.Rows().at(0).wdate, DateTimeToUnix(rec.wdate));
  EXPECT_GE(DateTimeToUnix(rec.wdate), DateTimeToUnix(start));
}

TEST(Rename, APostWithoutPublishStaysUnpublished) {
  Rename r;
  auto& f = r.f;
  auto& rec = r.rec;
  // This getPost answer leaves out the publish field, so the edit must not publish a post whose
  // answer lacks it.
  f.blog.RegisterMethod("metaWeblog.getPost", [](testblog::TestBlog&, testblog::BlogState& s,
                                                   const std::vector<testblog::XmlRpcValue>& p) {
    const testblog::Post* post = s.FindPost(p.at(0).AsText());
    return testblog::XmlRpcValue::Obj()
        .Set("postid", testblog::XmlRpcValue::Str(post->id))
        .Set("title", testblog::XmlRpcValue::Str(post->title))
        .Set("description", testblog::XmlRpcValue::Str(post->description))
        .Set("dateCreated", testblog::XmlRpcValue::Date(post->dateCreated));
  });
  std::string error;
  f.account->RenameFile(rec, "new.zip", error, true, false);
  ASSERT_EQ(error, "");
  EXPECT_FALSE(r.Post().publish);
}

// Whatever goes wrong, the catalogue row and the post stay as they were.
TEST(Rename, FailuresChangeNothing) {
  // Each case has an arrange step, the upload flag, the exact error expected (nullptr accepts any
  // non-empty one) and the number of editPost calls expected.
  const struct {
    const char* what;
    std::function<void(Rename&)> arrange;
    bool upload;
    const char* error;
    int edits;
  } cases[] = {
      {"upload running", [](Rename&) {}, true, Ttistory::kRenameWhileUploadText, 0},
      {"post gone", [](Rename& r) { r.f.blog.WithState([&](testblog::BlogState& s) { s.posts.clear(); }); }, false,
       nullptr, 0},
      {"no header mark",
       [](Rename& r) {
         // A body whose value has no header mark is rejected before any edit is sent.
         r.f.blog.WithState([&](testblog::BlogState& s) { s.FindPost(r.rec.postid)->description = "<value>41</value>"; });
       },
       false, Ttistory::kBadIndexPostText, 0},
      {"header without a size",
       [](Rename& r) {
         r.f.blog.WithState([&](testblog::BlogState& s) {
           // A header with size 0 counts as lacking a size and is rejected the same way.
           s.FindPost(r.rec.postid)->description = IndexPostBody(0, 1, "old name.zip");
         });
       },
       false, Ttistory::kBadIndexPostText, 0},
      {"edit answered false",
       [](Rename& r) {
         // The edit is sent once but answered false, which becomes the refused text.
         r.f.blog.RegisterMethod("metaWeblog.editPost", [](testblog::TestBlog&, testblog::BlogState&,
                                                           const std::vector<testblog::XmlRpcValue>&) {
           return testblog::XmlRpcValue::Bool(false);
         });
       },
       false, Ttistory::kRefusedText, 1},
      {"edit fault",
       [](Rename& r) {
         r.f.blog.RegisterMethod("metaWeblog.editPost", [](testblog::TestBlog&, testblog::BlogState&,
                                                           const std::vector<testblog::XmlRpcValue>&)
                                                            -> testblog::XmlRpcValue {
           // A fault's code and message give the error "(500) no edit".
           throw testblog::XmlRpcFault{500, "no edit"};
         });
       },
       false, "(500) no edit", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Rename r;
    c.arrange(r);
    const auto rows = r.f.Rows();
    std::string error;
    // rec.ID comes from the stored row, so the rename would target the real row.
    r.rec.ID = rows.at(0).id;
    Tfilerec before = r.rec;
    r.f.account->RenameFile(r.rec, "new.zip", error, true, c.upload);
    if (c.error)
      EXPECT_EQ(error, c.error);
    else
      EXPECT_NE(error, "");
    // Whole rows are compared with Row's operator==, so no column of any row may change.
    EXPECT_EQ(r.f.Rows(), rows);
    EXPECT_EQ(r.rec.filename, before.filename);
    // Checks that fail before the edit send none; only the two edit failures sent one request.
    EXPECT_EQ(r.Edits(), c.edits);
  }
}

}  // namespace
}  // namespace mirvanel
