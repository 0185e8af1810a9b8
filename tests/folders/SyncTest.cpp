// Rebuilding the catalogue from the blog, through getRecentPosts and through
// the blog host's export, and keeping the old rows whenever that goes wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>

#include "FolderBlog.h"
#include "common/LocalDateText.h"
#include "common/TimeHelpers.h"
#include "engine/TSimpleConfig.h"
#include "engine/Tsyncpost.h"
#include "engine/Tupload.h"
#include "tools/testblog/BlogAdmin.h"
#include "tools/testblog/BlogClock.h"

namespace mirvanel {
namespace {

using test::FolderBlog;
using test::IndexPostBody;
using Row = FolderBlog::Row;

std::int64_t Seconds(int y, int mo, int d, int h, int mi, int s) {
  DateTime t = 0;
  EncodeDateTime(y, mo, d, h, mi, s, t);
  return DateTimeToUnix(t);
}

TEST(SyncRules, FolderOfAPost) {
  const std::vector<Tcategory> folders = {{"블로그", "0"}, {"문서", "1"}, {"Music", "2"}, {"music", "3"}};
  const struct {
    const char* name;
    const char* id;
  } cases[] = {
      {"", "0"},       // no category: the blog's root
      {"MUSIC", "2"},  // the first match, ignoring case
      {"문서", "1"},
      {"블로그", ""},  // the blog's own entry is no folder
      {"Gone", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Tsyncpost::CategoryIdByName(folders, c.name), c.id) << c.name;
}

TEST(SyncRules, ExportAddressAndPostIds) {
  EXPECT_EQ(Tsyncpost::ExportAddress("http://x/export/?vname={VName}&pass={pass}", "http://Kim.Example.ORG:8080/api",
                                     "a&b c"),
            "http://x/export/?vname=kim.example.org&pass=a%26b%20c");
  EXPECT_EQ(Tsyncpost::ExportAddress("http://x/export/?id=7&pass={pass}", "http://h/api", "pw"),
            "http://x/export/?id=7&pass=pw");
  EXPECT_EQ(Tsyncpost::ExportPostId("{blogid}-{id}", "77", "12"), "77-12");
  EXPECT_EQ(Tsyncpost::ExportPostId("{ID}", "77", "12"), "12");
}

// What a rebuild reported to its window.
class Window {
public:
  Window()
      : target(std::make_shared<ThreadMessageTarget>([this](unsigned m, WParam, LParam l) -> LResult {
          std::lock_guard lock(mutex_);
          if (m == kMsgStatusText) texts_.emplace_back(reinterpret_cast<const char*>(l));
          if (m == kMsgRebuildDone) ++done_;
          return 0;
        })) {}
  ~Window() { target->stop(); }
  std::vector<std::string> Texts() {
    std::lock_guard lock(mutex_);
    return texts_;
  }
  int Done() {
    std::lock_guard lock(mutex_);
    return done_;
  }
  std::shared_ptr<ThreadMessageTarget> target;

private:
  std::mutex mutex_;
  std::vector<std::string> texts_;
  int done_ = 0;
};

struct Rebuild {
  explicit Rebuild(FolderBlog& f, Tsyncpost::Way way) {
    job = std::make_unique<Tsyncpost>(*f.account, way, ExportTemplate(f), "{blogid}-{id}");
    job->SetTarget(window.target);
    job->SetClock(f.clock);
  }
  static std::string ExportTemplate(FolderBlog& f) {
    return "http://{vname}:" + std::to_string(f.blog.Port()) + "/export/?includeFileContents=false&vname={vname}&pass={pass}";
  }
  void Run() {
    job->Start();
    job->Join();
  }
  Window window;
  std::unique_ptr<Tsyncpost> job;
};

// A blog of a few thousand posts of every kind, and the rows each way must
// give for it.
class MixedBlog {
public:
  MixedBlog() {
    // Rows of an old catalogue, to be replaced; and one of another account.
    TSqlite db;
    db.Open(f.tmp.file("main.db"));
    TSqliteStatement st =
        db.Prepare("insert into files (login_id,filename,categoryid,postid) values (?,'stale.zip','1','77777')");
    st.Bind(1, f.account->LoginId());
    st.Step();
    db.Exec("insert into files (login_id,filename,categoryid,postid) values (999,'other.zip','1','5')");

    const char* folders[] = {"문서", "Music", "", "MUSIC"};
    for (int i = 0; i < 3000; ++i) {
      const int hour = i % 24;
      char date[32];
      std::snprintf(date, sizeof date, "2026%02d%02dT%02d:%02d:07", 1 + i % 12, 1 + i % 28, hour, i % 60);
      const std::string folder = folders[i % 4];
      if (i % 3 == 2) {
        f.AddPost("<p>an ordinary post " + std::to_string(i) + "</p>", folder, date);
        continue;
      }
      const std::string name = (i % 2 ? "파일 " : "file-") + std::to_string(i) + ".bin";
      if (i % 100 == 4) {  // a header without a size
        f.AddPost(IndexPostBody(0, 2, name), folder, date);
        continue;
      }
      // A folder the account does not know keeps its file, in the top folder.
      const bool gone = i % 100 == 1;
      if (gone) ++unknown;
      const std::string id = f.AddPost(IndexPostBody(1000 + i, 1 + i % 5, name), gone ? "Gone" : folder, date);
      Row r;
      r.loginid = f.account->LoginId();
      r.filename = name;
      r.size = 1000 + i;
      r.rcount = 1 + i % 5;
      r.categoryid = std::string(1, gone || folder.empty() ? '0' : folder == "문서" ? '1' : '2');
      r.postid = id;
      r.wdate = Seconds(2026, 1 + i % 12, 1 + i % 28, hour, i % 60, 7);
      expected.push_back(r);
    }
    // Comments carry their own id and content: neither may pass for the post's.
    f.blog.WithState([](testblog::BlogState& s) {
      for (auto& [n, p] : s.posts)
        if (n % 7 == 0) p.comments.push_back({"90" + std::to_string(n), "guest", IndexPostBody(5, 1, "comment.bin")});
    });
  }

  // The rows of the account as the blog has them, in the blog's order.
  std::vector<Row> Expected(Tsyncpost::Way way) const {
    std::vector<Row> rows = expected;
    // Dates as written: the blog answers them nine hours ahead, in its own
    // zone, and the rebuild takes those hours off again.
    if (way == Tsyncpost::Way::Export)
      for (Row& r : rows) r.postid = "1-" + r.postid;
    if (way == Tsyncpost::Way::RecentPosts) std::reverse(rows.begin(), rows.end());  // newest first
    return rows;
  }

  // The account's rows without their ids, and the other account's row.
  std::vector<Row> AccountRows(std::vector<Row>* others = nullptr) {
    std::vector<Row> rows;
    for (Row r : f.Rows()) {
      if (r.loginid != f.account->LoginId()) {
        if (others) others->push_back(r);
        continue;
      }
      r.id = 0;
      rows.push_back(r);
    }
    return rows;
  }

  FolderBlog f;
  std::vector<Row> expected;
  int unknown = 0;
};

TEST(Rebuild, BothWaysReplaceTheAccountsRowsWithTheBlogsFiles) {
  for (auto way : {Tsyncpost::Way::RecentPosts, Tsyncpost::Way::Export}) {
    SCOPED_TRACE(way == Tsyncpost::Way::Export ? "export" : "recent posts");
    MixedBlog b;
    Rebuild r(b.f, way);
    r.Run();

    const TtransrecData rec = r.job->Record().Snapshot();
    EXPECT_FALSE(rec.error) << rec.errorText;
    EXPECT_EQ(r.window.Done(), 1);
    std::vector<Row> others;
    const std::vector<Row> rows = b.AccountRows(&others);
    const std::vector<Row> want = b.Expected(way);
    ASSERT_EQ(rows.size(), want.size());
    for (std::size_t i = 0; i < rows.size(); ++i) ASSERT_EQ(rows[i], want[i]) << i;
    ASSERT_EQ(others.size(), 1u);
    EXPECT_EQ(others[0].filename, "other.zip");
    EXPECT_EQ(rec.itemText, std::to_string(want.size()) + "개의 파일목록을 가져왔습니다.");
    EXPECT_EQ(rec.current, static_cast<int>(want.size()));
    EXPECT_EQ(rec.total, static_cast<int>(want.size()));
    // The posts of an unknown folder are reported once, with their number.
    const auto texts = r.window.Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].rfind(std::to_string(b.unknown) + "개의 파일은", 0), 0u) << texts[0];
  }
}

// Files uploaded as a user does come back from the blog whole: in the top
// folder, in a folder and a sub-folder of the account, and in a category the
// blog has but the account's list does not (a folder made elsewhere), which
// lands in the top folder. Names come back byte for byte, dates as they were
// written.
TEST(Rebuild, EveryUploadedFileComesBackWithItsNameAndDate) {
  for (auto way : {Tsyncpost::Way::RecentPosts, Tsyncpost::Way::Export}) {
    SCOPED_TRACE(way == Tsyncpost::Way::Export ? "export" : "recent posts");
    FolderBlog f;
    // A sub-folder the account knows, and a folder made elsewhere after the
    // account read its list.
    f.blog.WithState([&](testblog::BlogState& s) { s.AddCategory("2026").parent = "1"; });
    std::string error;
    f.account->LoadCategories(error);
    ASSERT_EQ(error, "");
    std::string made;
    f.blog.WithState([&](testblog::BlogState& s) { made = s.AddCategory("다른 곳에서 만든 폴더").id; });
    const Tcategory top = f.account->Categories().at(0);
    const struct {
      const char* name;
      std::string categoryId, categoryName;
      const char* listedIn;
    } cases[] = {
        {"맨 위 파일 (1).bin", top.id, top.name, "0"},
        {"문서 & 사진+표.txt", "1", "문서", "1"},
        {"하위 폴더의 파일.bin", "3", "문서/2026", "3"},
        {"새 폴더의 파일.dat", made, "다른 곳에서 만든 폴더", "0"},
    };
    std::vector<Row> uploaded;
    TSimpleConfig settings;
    settings.c_upload_retrytime = 0;
    for (const auto& c : cases) {
      const std::string path = f.tmp.file(c.name);
      std::FILE* out = std::fopen(path.c_str(), "wb");
      ASSERT_TRUE(out);
      std::fputs(c.name, out);
      std::fclose(out);
      std::mutex mutex;
      std::vector<TtransrecData> done;
      auto target = std::make_shared<ThreadMessageTarget>([&](unsigned m, WParam job, LParam) -> LResult {
        std::lock_guard lock(mutex);
        if (m == kMsgUploadDone) done.push_back(reinterpret_cast<Ttransbase*>(job)->Record().Snapshot());
        return 0;
      });
      Tupload job(f.JobAccount(), 1);
      job.SetSettings(&settings);
      job.SetClock(f.clock);
      job.SetTarget(target);
      job.SetPaths({path});
      job.SetCategory(c.categoryId, c.categoryName);
      job.Start();
      job.Join();
      target->stop();
      ASSERT_EQ(done.size(), 1u) << c.name;
      ASSERT_FALSE(done[0].error) << done[0].errorText;
      // The row the window writes when the upload is done.
      Tfilerec rec;
      rec.filename = c.name;
      rec.size = done[0].Size();
      rec.wdate = LocalNow();
      rec.categoryid = c.categoryId;
      rec.postid = done[0].postId;
      rec.rcount = done[0].partNumber;
      const TtistoryAccount a = f.account->Account();
      ASSERT_TRUE(f.account->AddFileRow(a.apiurl, a.userid, rec).has_value());
    }
    for (Row r : f.Rows()) {
      r.id = 0;
      uploaded.push_back(r);
    }
    ASSERT_EQ(uploaded.size(), std::size(cases));

    Rebuild r(f, way);
    r.Run();
    EXPECT_FALSE(r.job->Record().Snapshot().error);
    std::vector<Row> rows = f.Rows();
    ASSERT_EQ(rows.size(), std::size(cases));
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      auto was = std::find_if(uploaded.begin(), uploaded.end(), [&](const Row& x) { return x.filename == c.name; });
      auto now = std::find_if(rows.begin(), rows.end(), [&](const Row& x) { return x.filename == c.name; });
      ASSERT_NE(was, uploaded.end());
      ASSERT_NE(now, rows.end());
      EXPECT_EQ(now->categoryid, c.listedIn);
      EXPECT_EQ(now->size, was->size);
      EXPECT_EQ(now->rcount, was->rcount);
      EXPECT_EQ(now->postid, way == Tsyncpost::Way::Export ? "1-" + was->postid : was->postid);
      // The date the upload wrote into the post, to the second; the row
      // written a moment after it has the same minute.
      std::int64_t written = 0;
      f.blog.WithState([&](testblog::BlogState& s) {
        ASSERT_TRUE(testblog::SentDateUnix(s.FindPost(was->postid)->dateCreated, written));
      });
      EXPECT_EQ(now->wdate, written);
      EXPECT_LE(std::abs(was->wdate - written), 60) << was->wdate << " " << written;
    }
  }
}

TEST(Rebuild, TheExportWayLogsInAndSendsTheAccountsHostAndPassword) {
  FolderBlog f;
  Rebuild r(f, Tsyncpost::Way::Export);
  r.Run();
  EXPECT_FALSE(r.job->Record().Snapshot().error);
  EXPECT_EQ(f.Served("POST", "/login"), 1);
  f.blog.WithState([](testblog::BlogState& s) {
    EXPECT_EQ(s.lastExportQuery, "includeFileContents=false&vname=127.0.0.1&pass=p%26ss%20word");
  });
}

TEST(Rebuild, ABlogWithoutFilesEmptiesTheAccount) {
  for (auto way : {Tsyncpost::Way::RecentPosts, Tsyncpost::Way::Export})
  for (bool noPostAtAll : {false, true}) {  // an empty list is a blog without files too
    FolderBlog f;
    f.AddStoredFile("stale.zip", 9, "문서", "1");
    f.blog.WithState([](testblog::BlogState& s) { s.posts.clear(); });
    if (!noPostAtAll) f.AddPost("<p>hello</p>");
    Rebuild r(f, way);
    r.Run();
    const TtransrecData rec = r.job->Record().Snapshot();
    EXPECT_FALSE(rec.error);
    EXPECT_EQ(rec.itemText, Tsyncpost::kNothingFoundText);
    EXPECT_EQ(rec.current, 100);
    EXPECT_TRUE(f.Rows().empty());
    EXPECT_EQ(r.window.Done(), 1);
  }
}

// An upload that ends while the rebuild waits for the blog adds its row then:
// the rebuild replaces only the rows it saw before it asked.
TEST(Rebuild, ARowAddedWhileTheBlogAnswersStays) {
  FolderBlog f;
  f.AddStoredFile("stale.zip", 9, "문서", "1");
  const TtistoryAccount a = f.account->Account();
  auto post = [](const std::string& id, const std::string& name) {
    return testblog::XmlRpcValue::Obj()
        .Set("postid", testblog::XmlRpcValue::Str(id))
        .Set("description", testblog::XmlRpcValue::Str(IndexPostBody(10, 1, name)))
        .Set("dateCreated", testblog::XmlRpcValue::Date("20261212T10:00:00"))
        .Set("categories", testblog::XmlRpcValue::Arr().Add(testblog::XmlRpcValue::Str("Music")));
  };
  f.blog.RegisterMethod("metaWeblog.getRecentPosts", [&](testblog::TestBlog&, testblog::BlogState&,
                                                         const std::vector<testblog::XmlRpcValue>&) {
    for (const auto& [id, name] : {std::pair{"9001", "late.bin"}, std::pair{"501", "both.bin"}}) {
      Tfilerec rec;
      rec.filename = name;
      rec.size = 10;
      rec.rcount = 1;
      rec.categoryid = "2";
      rec.postid = id;
      EXPECT_TRUE(f.account->AddFileRow(a.apiurl, a.userid, rec).has_value());
    }
    return testblog::XmlRpcValue::Arr().Add(post("501", "both.bin")).Add(post("502", "listed.bin"));
  });
  Rebuild r(f, Tsyncpost::Way::RecentPosts);
  r.Run();
  EXPECT_FALSE(r.job->Record().Snapshot().error);
  std::multiset<std::string> names;
  for (const auto& row : f.Rows()) names.insert(row.filename + "@" + row.postid);
  EXPECT_EQ(names, (std::multiset<std::string>{"late.bin@9001", "both.bin@501", "listed.bin@502"}));
}

void AnswerRecentPosts(FolderBlog& f, testblog::XmlRpcValue answer) {
  f.blog.RegisterMethod("metaWeblog.getRecentPosts",
                        [answer](testblog::TestBlog&, testblog::BlogState&,
                                 const std::vector<testblog::XmlRpcValue>&) { return answer; });
}

TEST(Rebuild, ABlogDateOf23HoursIsStoredAs14Hours) {
  FolderBlog f;
  AnswerRecentPosts(f, testblog::XmlRpcValue::Arr().Add(
                           testblog::XmlRpcValue::Obj()
                               .Set("postid", testblog::XmlRpcValue::Str("5"))
                               .Set("description", testblog::XmlRpcValue::Str(IndexPostBody(10, 1, "late.bin")))
                               .Set("dateCreated", testblog::XmlRpcValue::Date("20261212T23:00:00"))));
  Rebuild r(f, Tsyncpost::Way::RecentPosts);
  r.Run();
  const auto rows = f.Rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].wdate, Seconds(2026, 12, 12, 14, 0, 0));
}

// Whatever goes wrong, the old rows stay, and the window hears of the error.
TEST(Rebuild, AFailureLeavesTheCatalogueAsItWas) {
  const struct {
    const char* what;
    Tsyncpost::Way way;
    std::function<void(FolderBlog&)> arrange;
    const char* error;  // the start of the error text
    bool statusTexts;   // the two texts of a failed reply
  } cases[] = {
      {"reply cut short", Tsyncpost::Way::RecentPosts, [](FolderBlog& f) { f.blog.CutNextAfter(5000); }, kNoReplyText,
       true},
      {"status 500", Tsyncpost::Way::RecentPosts, [](FolderBlog& f) { f.blog.FailNext(1, 500); }, kNoReplyText, true},
      {"fault", Tsyncpost::Way::RecentPosts, [](FolderBlog& f) { f.blog.FaultNext(801, "login failed"); },
       "(801) login failed", false},
      {"export status 500", Tsyncpost::Way::Export,
       [](FolderBlog& f) {
         f.blog.RegisterHandler("GET", "/export/", [](testblog::TestBlog&, const testblog::HttpRequest&,
                                                       testblog::HttpResponse& rs) {
           rs.status = 500;
           rs.reason = "Internal Server Error";
           rs.body = "<html>busy</html>";
         });
       },
       Tsyncpost::kExportFailedText, false},
      {"export incomplete", Tsyncpost::Way::Export,
       [](FolderBlog& f) {
         f.blog.RegisterHandler("GET", "/export/", [](testblog::TestBlog& b, const testblog::HttpRequest&,
                                                       testblog::HttpResponse& rs) {
           b.WithState([&](testblog::BlogState& s) { rs.body = testblog::ExportDocument(s); });
           rs.body.resize(rs.body.size() - 40);  // the server stopped writing half way
         });
       },
       Tsyncpost::kExportUnreadableText, false},
      // Answers of another shape than a list are not a blog without files.
      {"false instead of a list", Tsyncpost::Way::RecentPosts,
       [](FolderBlog& f) { AnswerRecentPosts(f, testblog::XmlRpcValue::Bool(false)); }, kNoReplyText, false},
      {"a text instead of a list", Tsyncpost::Way::RecentPosts,
       [](FolderBlog& f) { AnswerRecentPosts(f, testblog::XmlRpcValue::Str("no posts")); }, kNoReplyText, false},
      {"one struct instead of a list", Tsyncpost::Way::RecentPosts,
       [](FolderBlog& f) {
         AnswerRecentPosts(f, testblog::XmlRpcValue::Obj().Set("postid", testblog::XmlRpcValue::Str("1")));
       },
       kNoReplyText, false},
      {"export answered by another XML document", Tsyncpost::Way::Export,
       [](FolderBlog& f) {
         f.blog.RegisterHandler("GET", "/export/", [](testblog::TestBlog&, const testblog::HttpRequest&,
                                                       testblog::HttpResponse& rs) {
           rs.body = "<?xml version=\"1.0\"?><response><error>login required</error></response>";
         });
       },
       Tsyncpost::kExportUnreadableText, false},
      {"export cut short", Tsyncpost::Way::Export,
       [](FolderBlog& f) {
         // The job's own login comes first; what follows it is cut.
         f.blog.RegisterHandler("POST", "/login", [](testblog::TestBlog& b, const testblog::HttpRequest&,
                                                      testblog::HttpResponse& rs) {
           rs.status = 302;
           rs.reason = "Found";
           rs.headers.emplace_back("Set-Cookie", std::string(testblog::kSessionCookie) + "=1; path=/");
           b.CutNextAfter(3000);
         });
       },
       Tsyncpost::kExportFailedText, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MixedBlog b;
    const std::vector<Row> before = b.f.Rows();
    c.arrange(b.f);
    Rebuild r(b.f, c.way);
    r.Run();
    const TtransrecData rec = r.job->Record().Snapshot();
    EXPECT_TRUE(rec.error);
    EXPECT_EQ(rec.errorText.rfind(c.error, 0), 0u) << rec.errorText;
    EXPECT_EQ(b.f.Rows(), before);
    EXPECT_EQ(r.window.Done(), 1);
    const auto texts = r.window.Texts();
    if (c.statusTexts) {
      ASSERT_EQ(texts.size(), 2u);
      EXPECT_EQ(texts[0].rfind("LastError:", 0), 0u);
      EXPECT_EQ(texts[1], Tsyncpost::kTryExportText);
    } else {
      EXPECT_TRUE(texts.empty());
    }
  }
}

TEST(Rebuild, ACancelledRebuildStoresNothingAndSaysNothing) {
  MixedBlog b;
  const std::vector<Row> before = b.f.Rows();
  std::atomic<Tsyncpost*> running{nullptr};
  // The cancel comes while the blog is answering.
  b.f.blog.RegisterMethod("metaWeblog.getRecentPosts", [&running](testblog::TestBlog&, testblog::BlogState&,
                                                                  const std::vector<testblog::XmlRpcValue>&) {
    running.load()->Cancel(true);
    return testblog::XmlRpcValue::Arr();
  });
  Rebuild r(b.f, Tsyncpost::Way::RecentPosts);
  running.store(r.job.get());
  r.Run();
  EXPECT_EQ(b.f.Rows(), before);
  EXPECT_EQ(r.window.Done(), 0);
}

TEST(Rebuild, AFullListOfRecentPostsWarnsThatItMayBeCut) {
  FolderBlog f;
  f.blog.RegisterMethod("metaWeblog.getRecentPosts", [](testblog::TestBlog&, testblog::BlogState&,
                                                         const std::vector<testblog::XmlRpcValue>& p) {
    testblog::XmlRpcValue list = testblog::XmlRpcValue::Arr();
    const int count = std::atoi(p.at(3).AsText().c_str());
    for (int i = 0; i < count; ++i)
      list.Add(testblog::XmlRpcValue::Obj().Set("postid", testblog::XmlRpcValue::Str(std::to_string(i))));
    return list;
  });
  Rebuild r(f, Tsyncpost::Way::RecentPosts);
  r.Run();
  EXPECT_FALSE(r.job->Record().Snapshot().error);
  EXPECT_EQ(r.window.Texts(), std::vector<std::string>{Tsyncpost::kMaybeCutText});
}

}  // namespace
}  // namespace mirvanel
