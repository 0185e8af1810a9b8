// Logging in against the loopback test blog: which blog is taken, when the
// user is asked, the folder list, and the lists handed to plug-ins.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include <netdb.h>

#include <condition_variable>

#include "common/net/Resolver.h"
#include "engine/Ttistory.h"
#include "tests/support/TestSupport.h"
#include "tools/testblog/TestBlog.h"

using namespace mirvanel;
using mirvanel::test::TempDir;
using testblog::TestBlog;

namespace {

const std::string kBlogName = "\xED\x8C\x8C\xEC\x9D\xBC \xEB\xB3\xB4\xEA\xB4\x80\xED\x95\xA8";  // 파일 보관함

// Members are built in declaration order, so tmp exists before t takes its file path, and blog is
// running before t is pointed at it.
class BlogLogin : public ::testing::Test {
protected:
  BlogLogin() : blog(Options()), t(tmp.file("main.db")) {
    EXPECT_TRUE(blog.Start());
    t.SetLogin(blog.Url("/"), blog.Url("/login"), "kim", "pw", 6);
  }

  static TestBlog::Options Options() {
    TestBlog::Options o;
    o.user = "kim";
    o.password = "pw";
    o.blogName = kBlogName;
    return o;
  }

  // Replaces the blog's blogs; "@" in a url stands for the blog's own address.
  void SetBlogs(std::vector<testblog::Blog> blogs, std::vector<std::string> members = {}) {
    std::string self = blog.Url("/");
    for (auto& b : blogs) {
      // Only the first '@' is replaced.
      if (auto at = b.url.find('@'); at != std::string::npos) b.url.replace(at, 1, self);
    }
    blog.WithState([&](testblog::BlogState& s) {
      s.blogs = blogs;
      // An empty members list keeps whatever member order the blog already has, so one call's
      // order carries into the next.
      if (!members.empty()) s.blogMembers = members;
    });
  }

  // GetUsersBlogs reports failure through the error text. An empty result means the login
  // succeeded.
  std::string Login(MessageTarget* window = nullptr) {
    std::string error;
    t.GetUsersBlogs(window, error);
    return error;
  }

  TempDir tmp;
  TestBlog blog;
  Ttistory t;
};

// With a single blog, its address is not compared with the API address at all.
TEST_F(BlogLogin, OneBlogIsTakenWhateverItsAddress) {
  SetBlogs({{"7", kBlogName, "http://elsewhere.example/"}});
  EXPECT_EQ(Login(), "");
  EXPECT_EQ(t.BlogId(), "7");
  EXPECT_EQ(t.BlogName(), kBlogName);
  EXPECT_EQ(t.BlogUrl(), "http://elsewhere.example/");
}

TEST_F(BlogLogin, SeveralBlogsChooseByAddress) {
  struct Case {
    const char* what;
    std::vector<testblog::Blog> blogs;
    std::vector<std::string> members;
    const char* blogid;
  } cases[] = {
      {"the blog whose address is in the API address", {{"1", "a", "http://localhost:1/"}, {"2", "b", "@"}}, {}, "2"},
      {"blogid sent before url", {{"1", "a", "http://localhost:1/"}, {"2", "b", "@"}}, {"blogid", "blogName", "url"}, "2"},
      {"the longest address wins", {{"1", "a", "http://127.0.0.1"}, {"2", "b", "@"}, {"3", "c", "127.0.0.1:"}}, {}, "2"},
      {"addresses compared ignoring case", {{"1", "a", "http://LOCALHOST/"}, {"2", "b", "HTTP://127.0.0.1:"}}, {}, "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without a given order, url is sent before blogid. The second case reverses this, so matching
    // cannot depend on member order.
    SetBlogs(c.blogs, c.members.empty() ? std::vector<std::string>{"url", "blogid", "blogName"} : c.members);
    EXPECT_EQ(Login(), "");
    EXPECT_EQ(t.BlogId(), c.blogid);
    // Each case is built so that the blog named b is the expected choice.
    EXPECT_EQ(t.BlogName(), "b");
  }
}

// The login window's side of message 2026: records the addresses, answers.
struct Chooser {
  // The handler reads w as the list of blog addresses and returns the preset answer, which the
  // login treats as the chosen index. It records under mutex because the test reads the same
  // fields under that lock.
  explicit Chooser(LResult answer)
      : target([this, answer](unsigned message, WParam w, LParam) {
          std::lock_guard lock(mutex);
          messages.push_back(message);
          urls = *reinterpret_cast<const std::vector<std::string>*>(w);
          return answer;
        }) {}
  // The target is stopped before any member is destroyed, so the handler cannot run against freed
  // fields.
  ~Chooser() { target.stop(); }
  std::mutex mutex;
  std::vector<unsigned> messages;
  std::vector<std::string> urls;
  ThreadMessageTarget target;
};

// None of the three addresses appears in the API address, so the login has to ask the window with
// message 2026.
TEST_F(BlogLogin, NoMatchAsksTheUser) {
  // An empty address must not count as found in every API address.
  SetBlogs({{"1", "a", ""}, {"2", "b", "http://localhost:2/"}, {"3", "c", "http://localhost:3/"}});
  struct Case {
    LResult answer;
    const char* blogid;
    const char* error;
  } cases[] = {
      {2, "3", ""},
      {1, "2", ""},
      {-1, "", ""},  // cancelled: no blog and no message
      {3, "", ""},   // the window's cancel answers the count
      {0, "", Ttistory::kNoBlogIdText},  // an empty address chosen finds no blog
  };
  // An answer in range picks that index (2 gives blog 3). Answers of -1 and 3, the list size, both
  // leave no blog and no error. Index 0 picks the blog with an empty address and fails with
  // kNoBlogIdText.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    // A fresh Chooser for each case means exactly one message is expected per login.
    Chooser chooser(c.answer);
    EXPECT_EQ(Login(&chooser.target), c.error);
    EXPECT_EQ(t.BlogId(), c.blogid);
    std::lock_guard lock(chooser.mutex);
    EXPECT_EQ(chooser.messages, std::vector<unsigned>{2026});
    // The addresses arrive in the blog's order, including the empty one.
    EXPECT_EQ(chooser.urls, (std::vector<std::string>{"", "http://localhost:2/", "http://localhost:3/"}));
  }
}

TEST_F(BlogLogin, NoOneToAskOrAWindowGone) {
  SetBlogs({{"1", "a", "http://localhost:1/"}, {"2", "b", "http://localhost:2/"}});
  // When there is no window to ask, an ambiguous login ends without a blog but also without an
  // error.
  EXPECT_EQ(Login(nullptr), "");
  EXPECT_EQ(t.BlogId(), "");

  Chooser chooser(1);
  // A closed target is treated like no window.
  chooser.target.close();
  EXPECT_EQ(Login(&chooser.target), "");
  EXPECT_EQ(t.BlogId(), "");
}

TEST_F(BlogLogin, FailuresGiveTheirText) {
  // A good login first sets BlogId to 1, so the following failures can show that it is cleared.
  EXPECT_EQ(Login(), "");  // a good login first: a failure must forget it
  ASSERT_EQ(t.BlogId(), "1");

  t.SetLogin(blog.Url("/"), "", "kim", "wrong", 6);
  EXPECT_EQ(Login(), "(801) 로그인 정보가 올바르지 않습니다");
  EXPECT_EQ(t.BlogId(), "");
  EXPECT_EQ(t.FaultText().rfind("(801) ", 0), 0u);

  t.SetLogin(blog.Url("/"), "", "kim", "pw", 6);
  // Two failed requests give kNoReplyText, while one failure is retried successfully below, so a
  // login makes at most two tries.
  blog.FailNext(2, 500);
  EXPECT_EQ(Login(), kNoReplyText);

  blog.FailNext(1, 503);  // the second try gets through
  EXPECT_EQ(Login(), "");
  EXPECT_EQ(t.BlogId(), "1");

  // An account with no blogs fails with kNoBlogIdText rather than being asked about.
  SetBlogs({});
  EXPECT_EQ(Login(), Ttistory::kNoBlogIdText);

  // Once the server is gone, the failure gives the same text as repeated server errors.
  blog.Stop();
  EXPECT_EQ(Login(), kNoReplyText);
}

TEST_F(BlogLogin, AbortEndsAStalledLogin) {
  // Both tries stall, so the login can only end through the abort.
  blog.StallNext(2);
  std::atomic<bool> done{false};
  std::string error = "unset";
  std::thread login([&] {
    t.GetUsersBlogs(nullptr, error);
    done = true;
  });
  // Until the request is under way an abort may land before it; keep asking.
  auto start = std::chrono::steady_clock::now();
  // An abort that lands before the request starts may be lost, so it is repeated every 20 ms until
  // the login thread finishes or 20 s pass.
  while (!done && std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
    t.AbortRequest();
    (void)t.Account();  // the GUI thread keeps reading meanwhile
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  login.join();
  EXPECT_TRUE(done);
  EXPECT_EQ(error, kNoReplyText);
  EXPECT_EQ(t.BlogId(), "");
}

// A name server that does not answer until the test lets it (or 10 s pass).
struct StalledResolver {
  // These statics are shared by the lookup, running on whatever thread the resolver uses, and the
  // test thread. All access is under mutex.
  static inline std::mutex mutex;
  static inline std::condition_variable cv;
  static inline int inside = 0;
  static inline bool released = false;

  static int Lookup(const char*, const char*, const addrinfo*, addrinfo**) {
    std::unique_lock lock(mutex);
    ++inside;
    cv.notify_all();
    // The lookup blocks until released or until 10 s pass. It then always fails with EAI_AGAIN, so
    // it never yields an address.
    cv.wait_for(lock, std::chrono::seconds(10), [] { return released; });
    --inside;
    cv.notify_all();
    return EAI_AGAIN;
  }
};

TEST_F(BlogLogin, ACancelEndsALoginWhoseNameLookupStalls) {
  // This replaces the system lookup for every later resolution until it is reset to nullptr at the
  // end of the test.
  net::Resolver::SetFunctionForTests(&StalledResolver::Lookup);
  // A host name rather than a numeric address forces a lookup through the stalled resolver.
  t.SetLogin("http://stalled.invalid:" + std::to_string(blog.Port()) + "/", "", "kim", "pw", 6);
  std::atomic<bool> done{false};
  std::string error = "unset";
  std::thread login([&] {
    t.GetUsersBlogs(nullptr, error);
    done = true;
  });
  {
    std::unique_lock lock(StalledResolver::mutex);
    // Waiting until the lookup is inside guarantees the abort below lands while resolution is
    // blocked.
    ASSERT_TRUE(StalledResolver::cv.wait_for(lock, std::chrono::seconds(5), [] { return StalledResolver::inside > 0; }));
  }
  auto start = std::chrono::steady_clock::now();
  t.AbortRequest();
  while (!done && std::chrono::steady_clock::now() - start < std::chrono::seconds(15))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // The lookup may block for up to 10 s, so finishing within 1 s shows the abort does not wait for
  // it.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  login.join();
  EXPECT_EQ(error, kNoReplyText);

  // The abandoned lookup ends on its own once the name server answers.
  std::unique_lock lock(StalledResolver::mutex);
  StalledResolver::released = true;
  StalledResolver::cv.notify_all();
  // Waiting for inside to reach zero lets the abandoned lookup return before the resolver function
  // is reset and the statics are reused.
  StalledResolver::cv.wait_for(lock, std::chrono::seconds(5), [] { return StalledResolver::inside == 0; });
  net::Resolver::SetFunctionForTests(nullptr);
}

TEST_F(BlogLogin, CategoriesStartWithTheBlogItself) {
  blog.WithState([](testblog::BlogState& s) {
    s.AddCategory("\xEB\xAC\xB8\xEC\x84\x9C");  // 문서
    s.AddCategory("Music");
  });
  // The root entry, with id 0 and the blog's name, comes first, followed by the blog's categories
  // in the order they were added.
  ASSERT_EQ(Login(), "");
  std::string error;
  t.LoadCategories(error);
  EXPECT_EQ(error, "");
  auto cats = t.Categories();
  ASSERT_EQ(cats.size(), 3u);
  EXPECT_EQ(cats[0].name, kBlogName);
  EXPECT_EQ(cats[0].id, "0");
  EXPECT_EQ(cats[1].name, "\xEB\xAC\xB8\xEC\x84\x9C");
  EXPECT_EQ(cats[2].name, "Music");
  EXPECT_EQ(t.CategoryNameById(cats[2].id), "Music");
  // An unknown id yields an empty name.
  EXPECT_EQ(t.CategoryNameById("999"), "");

  // A fault clears the list instead of keeping the previous categories, and its text reads as
  // (code) message.
  blog.FaultNext(500, "down");
  t.LoadCategories(error);
  EXPECT_EQ(error, "(500) down");
  EXPECT_TRUE(t.Categories().empty());
}

TEST_F(BlogLogin, CategoryWithoutIdIsLeftOut) {
  using testblog::XmlRpcValue;
  // This override answers category requests with entries lacking a name, an id, or both. Only the
  // last one has both.
  blog.RegisterMethod("mt.getCategoryList", [](TestBlog&, testblog::BlogState&, const std::vector<XmlRpcValue>&) {
    return XmlRpcValue::Arr()
        .Add(XmlRpcValue::Obj().Set("categoryName", XmlRpcValue::Str("no id")))
        .Add(XmlRpcValue::Obj().Set("categoryName", XmlRpcValue::Str("empty id")).Set("categoryId", XmlRpcValue::Str("")))
        .Add(XmlRpcValue::Obj().Set("categoryId", XmlRpcValue::Str("5")))
        .Add(XmlRpcValue::Obj().Set("categoryId", XmlRpcValue::Str("6")).Set("categoryName", XmlRpcValue::Str("kept")));
  });
  ASSERT_EQ(Login(), "");
  std::string error;
  t.LoadCategories(error);
  auto cats = t.Categories();
  // Only the root and the entry with id 6 are left. An entry with an id but no name is also
  // dropped.
  ASSERT_EQ(cats.size(), 2u);
  EXPECT_EQ(cats[0].id, "0");
  EXPECT_EQ(cats[1].name, "kept");
  EXPECT_EQ(cats[1].id, "6");
}

// The record's bytes are filled with a fixed pattern, so a call that must not write can be checked
// with memcmp against a second filled record. Record must be a plain type for the memset.
template <class Record>
Record Filled() {
  Record r;
  std::memset(&r, 0xA5, sizeof r);
  return r;
}

TEST_F(BlogLogin, PluginListsAfterLogin) {
  blog.WithState([](testblog::BlogState& s) { s.AddCategory("Music"); });
  ASSERT_EQ(Login(), "");
  std::string error;
  t.LoadCategories(error);
  t.FindOrAddLogin();
  std::string music = t.Categories().at(1).id;

  // "a" and 200 three-byte letters: the 501-byte field ends inside a letter.
  std::string longName = "a";
  // The name is 1 + 600 bytes. A 501-byte field holds at most 500 bytes plus the terminator.
  // Cutting at 500 would split letter 167, so the copy stops at 1 + 166 * 3 = 499 bytes.
  for (int i = 0; i < 200; ++i) longName += "\xEA\xB0\x80";  // 가
  Tfilerec r;
  r.filename = longName;
  // This size is beyond 32 bits and must pass through unchanged.
  r.size = 7'000'000'000;
  r.wdate = 46000.25;
  r.categoryid = music;
  r.postid = "12";
  r.rcount = 4;
  ASSERT_TRUE(t.AddFileRow(t.ApiUrl(), "kim", r));
  r.filename = "root.txt";
  r.categoryid = "0";
  ASSERT_TRUE(t.AddFileRow(t.ApiUrl(), "kim", r));
  // A category id the blog does not know gives an empty folder name in the plug-in list.
  r.categoryid = "gone";
  ASSERT_TRUE(t.AddFileRow(t.ApiUrl(), "kim", r));

  // The count covers the root entry and Music.
  EXPECT_EQ(t.GetCategoryCount(), 2);
  TCategoryRec cat = Filled<TCategoryRec>();
  // GetCategory returns 0 when it fills the record.
  ASSERT_EQ(t.GetCategory(0, &cat), 0);
  EXPECT_EQ(std::string(cat.name), kBlogName);
  EXPECT_STREQ(cat.id, "0");
  TCategoryRec untouched = Filled<TCategoryRec>();
  cat = Filled<TCategoryRec>();
  // An index past the end returns 1 and must leave the record byte for byte as it was.
  EXPECT_EQ(t.GetCategory(2, &cat), 1);
  EXPECT_EQ(std::memcmp(&cat, &untouched, sizeof cat), 0);

  // A category id limits the list to that category, while nullptr lists all three rows.
  EXPECT_EQ(t.LoadFileList(music.c_str()), 1);
  EXPECT_EQ(t.LoadFileList(nullptr), 3);
  TListFileRec f = Filled<TListFileRec>();
  ASSERT_EQ(t.GetListFile(0, &f), 0);
  EXPECT_GT(f.ID, 0);
  EXPECT_EQ(std::strlen(f.filename), 499u);
  EXPECT_EQ(std::string(f.filename), longName.substr(0, 499));
  EXPECT_EQ(f.size, 7'000'000'000);
  EXPECT_DOUBLE_EQ(f.wdate, 46000.25);
  EXPECT_STREQ(f.foldername, "Music");
  EXPECT_EQ(f.rcount, 4);
  // A row filed under id 0 shows the blog's name as its folder.
  ASSERT_EQ(t.GetListFile(1, &f), 0);
  EXPECT_EQ(std::string(f.foldername), kBlogName);
  ASSERT_EQ(t.GetListFile(2, &f), 0);
  EXPECT_STREQ(f.foldername, "");

  TListFileRec before = Filled<TListFileRec>();
  f = Filled<TListFileRec>();
  // Both a negative index and one past the end return 1 without writing the record.
  EXPECT_EQ(t.GetListFile(3, &f), 1);
  EXPECT_EQ(t.GetListFile(-1, &f), 1);
  EXPECT_EQ(std::memcmp(&f, &before, sizeof f), 0);
}

}  // namespace
