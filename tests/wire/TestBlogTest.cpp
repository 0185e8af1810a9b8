// The HTTP client and the XML-RPC codec together against the loopback test
// blog: the conversation the program has with a blog, and the ways it fails.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "common/Base64.h"
#include "common/TextHelpers.h"
#include "common/httpupload/THTTPSend2.h"
#include "engine/Txmlrpc.h"
#include "tools/testblog/BlogAdmin.h"
#include "tools/testblog/BlogClock.h"
#include "tools/testblog/TestBlog.h"

namespace mirvanel {
namespace {

using testblog::TestBlog;

// One XML-RPC parameter, a string unless a type is given. This lets brace lists such as {{"1"}} or
// {{"1", kXmlBoolean}} build it.
struct Param {
  std::string value;
  int type = kXmlString;
};

class BlogConversation : public ::testing::Test {
protected:
  // Each test gets a fresh blog. The password holds "&", which the XML request must escape.
  // Categories are numbered in the order they are added: the first gets id 1 and "Music" gets id
  // 2, as the filing test relies on.
  void SetUp() override {
    TestBlog::Options o;
    o.user = "me";
    o.password = "p(w)&";
    blog_ = std::make_unique<TestBlog>(o);
    ASSERT_TRUE(blog_->Start());
    blog_->WithState([](testblog::BlogState& s) {
      s.AddCategory("문서");
      s.AddCategory("Music");
    });
  }

  // Posts the request and reads the reply; false when no HTTP exchange happened.
  bool Post(const std::string& request, int mode, int timeoutMs = 20000) {
    // The same client is reused for every call, so it is cleared and reset before each one.
    http_.Clear();
    http_.Reset();
    http_.Timeout = timeoutMs;
    http_.MimeType = "text/xml";
    http_.Document = request;
    bool ok = http_.HTTPMethod("POST", blog_->Url("/"));
    // When the exchange fails, an empty reply is parsed instead, which Txmlrpc reports as the
    // kNoReplyText fault.
    x_.ParseResponse(ok ? http_.Document : std::string(), mode);
    return ok;
  }

  // A call with the account's credentials after the leading parameters.
  bool Call(const std::string& method, std::vector<Param> lead, int mode, std::vector<Param> tail = {}) {
    // Parameters go in the order lead, user, password, tail, which fits the blogger.* and
    // metaWeblog.* calls used here.
    x_.BeginRequest(method);
    for (const Param& p : lead) x_.AddParam(p.value, p.type);
    x_.AddParam("me", kXmlString);
    x_.AddParam("p(w)&", kXmlString);
    for (const Param& p : tail) x_.AddParam(p.value, p.type);
    x_.EndRequest();
    return Post(x_.Request(), mode);
  }

  std::string NewPost(const std::string& title, const std::string& description) {
    x_.BeginRequest("metaWeblog.newPost");
    x_.AddParam("1", kXmlString);
    x_.AddParam("me", kXmlString);
    x_.AddParam("p(w)&", kXmlString);
    // The date is given in UTC. getPost later answers 03:04:05 + 9 h = 12:04:05.
    x_.AddMember("dateCreated", "20240102T03:04:05Z", kXmlDateTime);
    x_.AddMember("description", description, kXmlString);
    x_.AddMember("title", title, kXmlString);
    x_.EndStruct();
    x_.AddParam("0", kXmlBoolean);
    x_.EndRequest();
    EXPECT_TRUE(Post(x_.Request(), Txmlrpc::kParamMode));
    EXPECT_FALSE(x_.Fault()) << x_.FaultText();
    // In kParamMode the single returned value is read with an empty name; newPost returns the post
    // id.
    return x_.GetValue("");
  }

  std::unique_ptr<TestBlog> blog_;
  httpupload::THTTPSend2 http_;
  Txmlrpc x_;
};

TEST_F(BlogConversation, LoginListsTheBlogAndItsCategories) {
  ASSERT_TRUE(Call("blogger.getUsersBlogs", {{kBloggerAppKey}}, Txmlrpc::kStructMode));
  ASSERT_FALSE(x_.Fault()) << x_.FaultText();
  EXPECT_EQ(x_.GetValue("blogid"), "1");
  EXPECT_EQ(x_.GetValue("url"), blog_->Url("/"));
  EXPECT_EQ(x_.GetValue("blogName"), "테스트 블로그");

  ASSERT_TRUE(Call("mt.getCategoryList", {{"1"}}, Txmlrpc::kStructMode));
  // Each category comes back as one group whose members keep their order, with categoryId first.
  ASSERT_EQ(x_.Groups().size(), 2u);
  EXPECT_EQ(x_.Groups()[0][0].name, "categoryId");
  EXPECT_EQ(x_.Groups()[0][1].value, "문서");
  EXPECT_EQ(x_.Groups()[1][1].value, "Music");
}

TEST_F(BlogConversation, AWrongPasswordIsTheBlogsFault) {
  x_.BeginRequest("blogger.getUsersBlogs");
  x_.AddParam(kBloggerAppKey, kXmlString);
  x_.AddParam("me", kXmlString);
  x_.AddParam("wrong", kXmlString);
  x_.EndRequest();
  ASSERT_TRUE(Post(x_.Request(), Txmlrpc::kStructMode));
  EXPECT_TRUE(x_.Fault());
  EXPECT_EQ(x_.FaultText(), "(801) 로그인 정보가 올바르지 않습니다");
}

TEST_F(BlogConversation, AFileGoesUpAsAPartAndAnIndexPostAndComesBackByRange) {
  std::string part;
  // The data is deterministic, starts with a zero byte and covers many byte values, so both Base64
  // and the byte ranges are checked on binary data.
  for (int i = 0; i < 300000; ++i) part += char(i * 7 + i / 251);

  // The part: the Base64 text goes in at the placeholder, as the upload streams it.
  x_.BeginRequest("metaWeblog.newMediaObject");
  x_.AddParam("1", kXmlString);
  x_.AddParam("me", kXmlString);
  x_.AddParam("p(w)&", kXmlString);
  x_.AddMember("bits", "$$bit$$", kXmlBase64);
  x_.AddMember("name", "../문서 1.part", kXmlString);
  x_.EndStruct();
  x_.EndRequest();
  std::string request = x_.Request();
  // The placeholder is 7 characters long and is swapped for the Base64 text after the XML is
  // built.
  request.replace(request.find("$$bit$$"), 7, Base64Encode(part));
  ASSERT_TRUE(Post(request, Txmlrpc::kStructMode));
  ASSERT_FALSE(x_.Fault()) << x_.FaultText();
  const std::string url = x_.GetValue("url");
  ASSERT_FALSE(url.empty());

  // The index post, filed in a category.
  std::string id = NewPost("문서.txt", "[::FILES::]" + url);
  ASSERT_FALSE(id.empty());
  x_.BeginRequest("mt.setPostCategories");
  x_.AddParam(id, kXmlString);
  x_.AddParam("me", kXmlString);
  x_.AddParam("p(w)&", kXmlString);
  x_.AddMember("isPrimary", "1", kXmlBoolean);
  x_.AddMember("categoryId", "1", kXmlString);
  x_.AddMember("categoryName", "문서", kXmlString);
  // The categories parameter is an array holding this one struct.
  x_.EndArrayStruct();
  x_.EndRequest();
  ASSERT_TRUE(Post(x_.Request(), Txmlrpc::kParamMode));
  EXPECT_FALSE(x_.Fault()) << x_.FaultText();

  ASSERT_TRUE(Call("metaWeblog.getPost", {{id}}, Txmlrpc::kStructMode));
  EXPECT_EQ(x_.GetValue("title"), "문서.txt");
  EXPECT_EQ(x_.GetValue("description"), "[::FILES::]" + url);
  EXPECT_EQ(x_.GetValue("categories"), "문서");
  EXPECT_EQ(x_.GetValue("dateCreated"), "20240102T12:04:05");  // in the blog's zone

  // The part comes back whole and by ranges.
  const int64_t size = static_cast<int64_t>(part.size());
  struct Case {
    int64_t start, end;
    int code;
    std::string body;
  } cases[] = {
      {0, 0, 200, part},
      {100, 0, 206, part.substr(100)},
      {0, 99, 206, part.substr(0, 100)},
      {size - 1, size + 50, 206, part.substr(size - 1)},
      {size, 0, 416, ""},
  };
  for (const Case& c : cases) {
    httpupload::THTTPSend2 get;
    get.RangeStart = c.start;
    get.RangeEnd = c.end;
    ASSERT_TRUE(get.HTTPMethod("GET", url)) << c.start << "-" << c.end;
    EXPECT_EQ(get.ResultCode, c.code) << c.start << "-" << c.end;
    // EXPECT_TRUE is used so that a mismatch does not print 300000 binary bytes.
    EXPECT_TRUE(get.Document == c.body) << c.start << "-" << c.end;
  }
  httpupload::THTTPSend2 head;
  ASSERT_TRUE(head.HTTPMethod("HEAD", url));
  EXPECT_EQ(head.ResultCode, 200);
  // HEAD reads no body, yet its Content-Length header still names the full size.
  EXPECT_EQ(head.DownloadSize, 0);  // nothing read
  EXPECT_NE(std::find(head.Headers.begin(), head.Headers.end(), "Content-Length: " + std::to_string(size)),
            head.Headers.end());
}

// As a real blog: a post is filed by category id only, and its date, taken
// as UTC when it came without a zone, is answered in the blog's own zone
// (UTC+9); the export's Unix seconds are the moment itself.
TEST_F(BlogConversation, FilesByCategoryIdAndAnswersDatesInItsOwnZone) {
  const struct {
    const char* id;  // nullptr: no id sent
    const char* name;
    std::vector<std::string> categories;
  } filings[] = {
      {"2", "아무 이름", {"Music"}},
      {"0", "테스트 블로그", {}},  // the blog itself: no category
      {"77", "문서", {}},          // an id it does not know, a name it does
      {nullptr, "문서", {}},       // a name alone
  };
  for (const auto& c : filings) {
    const std::string id = NewPost("p", "x");
    x_.BeginRequest("mt.setPostCategories");
    x_.AddParam(id, kXmlString);
    x_.AddParam("me", kXmlString);
    x_.AddParam("p(w)&", kXmlString);
    x_.AddMember("isPrimary", "1", kXmlBoolean);
    if (c.id) x_.AddMember("categoryId", c.id, kXmlString);
    x_.AddMember("categoryName", c.name, kXmlString);
    x_.EndArrayStruct();
    x_.EndRequest();
    ASSERT_TRUE(Post(x_.Request(), Txmlrpc::kParamMode));
    EXPECT_FALSE(x_.Fault()) << x_.FaultText();
    // The stored categories are read straight from the blog's state, not through the protocol.
    blog_->WithState([&](testblog::BlogState& st) { EXPECT_EQ(st.FindPost(id)->categories, c.categories) << c.name; });
  }

  const struct {
    const char* sent;
    const char* answered;
    const char* utc;  // the moment, for the export's seconds
  } dates[] = {
      {"20260101T05:06:07", "20260101T14:06:07", "20260101T05:06:07"},
      {"20260101T20:00:00Z", "20260102T05:00:00", "20260101T20:00:00"},     // over midnight
      {"2026-03-01T08:30:00+09:00", "20260301T08:30:00", "20260228T23:30:00"},  // a zone of its own
  };
  for (const auto& d : dates) {
    const std::string id = NewPost("p", "x");
    // The date is written into the state directly, so each sent form is checked as stored, without
    // going through newPost.
    blog_->WithState([&](testblog::BlogState& st) { st.FindPost(id)->dateCreated = d.sent; });
    ASSERT_TRUE(Call("metaWeblog.getPost", {{id}}, Txmlrpc::kStructMode));
    EXPECT_EQ(x_.GetValue("dateCreated"), d.answered) << d.sent;
    std::int64_t moment = 0;
    ASSERT_TRUE(testblog::SentDateUnix(d.utc, moment));
    blog_->WithState([&](testblog::BlogState& st) {
      const std::string doc = testblog::ExportDocument(st);
      const std::string mark = "<id>" + id + "</id>";
      // The search for <published> starts at this post's id, so an earlier post's date cannot
      // match.
      const std::size_t at = doc.find(mark);
      ASSERT_NE(at, std::string::npos);
      EXPECT_NE(doc.find("<published>" + std::to_string(moment) + "</published>", at), std::string::npos) << d.sent;
    });
  }
}

TEST_F(BlogConversation, PostsAreEditedListedAndDeleted) {
  std::string first = NewPost("one", "a");
  std::string second = NewPost("two", "b");
  x_.BeginRequest("metaWeblog.editPost");
  x_.AddParam(first, kXmlString);
  x_.AddParam("me", kXmlString);
  x_.AddParam("p(w)&", kXmlString);
  x_.AddMember("description", "a2", kXmlString);
  x_.AddMember("title", "one2", kXmlString);
  x_.EndStruct();
  x_.AddParam("0", kXmlBoolean);
  x_.EndRequest();
  ASSERT_TRUE(Post(x_.Request(), Txmlrpc::kStructMode));
  EXPECT_FALSE(x_.Fault());

  // The tail "20000" is the number of posts asked for, which is more than exist.
  ASSERT_TRUE(Call("metaWeblog.getRecentPosts", {{"1"}}, Txmlrpc::kStructMode, {{"20000"}}));
  ASSERT_EQ(x_.Groups().size(), 2u);
  auto value = [](const Txmlrpc::Group& g, const std::string& name) {
    for (const Txmlrecv& r : g)
      if (r.name == name) return r.value;
    return std::string();
  };
  EXPECT_EQ(value(x_.Groups()[0], "postid"), second);  // newest first
  // The second group is the first post, and it shows the edited description.
  EXPECT_EQ(value(x_.Groups()[1], "description"), "a2");

  // deletePost takes an app key, the post id, the credentials and a publish flag.
  ASSERT_TRUE(Call("blogger.deletePost", {{kBloggerAppKey}, {first}}, Txmlrpc::kStructMode, {{"1", kXmlBoolean}}));
  EXPECT_FALSE(x_.Fault()) << x_.FaultText();
  ASSERT_TRUE(Call("metaWeblog.getPost", {{first}}, Txmlrpc::kStructMode));
  EXPECT_TRUE(x_.Fault());
  EXPECT_EQ(x_.FaultText(), "(404) 글이 존재하지 않습니다 (" + first + ")");
}

TEST_F(BlogConversation, FaultSwitches) {
  struct Case {
    const char* name;
    std::function<void(TestBlog&)> arm;
    bool httpOk;
    int code;
    bool fault;
    std::string faultText;
  } cases[] = {
      {"fail with a status", [](TestBlog& b) { b.FailNext(1, 503); }, true, 503, true, kNoReplyText},
      {"cut inside the body", [](TestBlog& b) { b.CutNextAfter(150); }, false, 200, true, kNoReplyText},
      {"cut inside the status line", [](TestBlog& b) { b.CutNextAfter(10); }, false, 500, true, kNoReplyText},
      {"no Content-Length", [](TestBlog& b) { b.SetNoContentLength(true); }, true, 200, false, ""},
      {"a fault", [](TestBlog& b) { b.FaultNext(7, "busy"); }, true, 200, true, "(7) busy"},
      {"untyped values", [](TestBlog& b) { b.SetUntypedValues(true); }, true, 200, false, ""},
  };
  for (const Case& c : cases) {
    // Switches such as SetNoContentLength are not counted, so each case clears them before arming
    // its own.
    blog_->ClearFaults();
    c.arm(*blog_);
    EXPECT_EQ(Call("blogger.getUsersBlogs", {{kBloggerAppKey}}, Txmlrpc::kStructMode), c.httpOk) << c.name;
    EXPECT_EQ(http_.ResultCode, c.code) << c.name;
    EXPECT_EQ(x_.Fault(), c.fault) << c.name;
    if (c.fault) {
      EXPECT_EQ(x_.FaultText(), c.faultText) << c.name;
    } else {
      EXPECT_EQ(x_.GetValue("blogName"), "테스트 블로그") << c.name;
    }
  }
  // The counted switches wear off.
  blog_->ClearFaults();
  // Two calls fail with 502 and the third is answered normally.
  blog_->FailNext(2, 502);
  Call("blogger.getUsersBlogs", {{kBloggerAppKey}}, Txmlrpc::kStructMode);
  Call("blogger.getUsersBlogs", {{kBloggerAppKey}}, Txmlrpc::kStructMode);
  EXPECT_EQ(http_.ResultCode, 502);
  Call("blogger.getUsersBlogs", {{kBloggerAppKey}}, Txmlrpc::kStructMode);
  EXPECT_EQ(http_.ResultCode, 200);
  EXPECT_FALSE(x_.Fault());
}

TEST_F(BlogConversation, FalseInsteadOfAFaultIsNoFaultAtAll) {
  blog_->SetFalseInsteadOfFault(true);
  ASSERT_TRUE(Call("metaWeblog.getPost", {{"999"}}, Txmlrpc::kParamMode));
  EXPECT_FALSE(x_.Fault());
  // Without a fault, getPost for the unknown id 999 answers the boolean 0.
  EXPECT_EQ(x_.GetValue(""), "0");
  EXPECT_EQ(x_.Groups()[0][0].type, kXmlBoolean);
}

TEST_F(BlogConversation, AStallLastsUntilTheClientAborts) {
  blog_->StallNext();
  std::thread aborter([this] {
    for (;;) {
      // The abort waits until the stalled request reaches the blog's log, so it lands during the
      // stall.
      auto log = blog_->Log();
      if (!log.empty()) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    http_.Abort();
  });
  x_.BeginRequest("blogger.getUsersBlogs");
  x_.EndRequest();
  EXPECT_FALSE(Post(x_.Request(), Txmlrpc::kStructMode, 600000));
  aborter.join();
  // After an abort the client reports status 500 and the no-reply fault.
  EXPECT_EQ(http_.ResultCode, 500);
  EXPECT_TRUE(x_.Fault());
  EXPECT_EQ(x_.FaultText(), kNoReplyText);
}

// A held call is answered once the test lets it go, and a blog stopped while
// holding one lets its caller go too instead of hanging the stop.
TEST_F(BlogConversation, AHeldCallWaitsForItsRelease) {
  for (const bool stopInstead : {false, true}) {
    SCOPED_TRACE(stopInstead ? "stopped" : "released");
    // The blog holds the next call. The caller thread is polled for up to 10 s (1000 × 10 ms)
    // until the hold shows. done still being false proves the call is blocked.
    blog_->HoldNextAfter(0);
    std::atomic<bool> done{false};
    bool ok = false;
    std::thread caller([&] {
      ok = Call("blogger.getUsersBlogs", {{kBloggerAppKey}}, Txmlrpc::kStructMode);
      done = true;
    });
    for (int i = 0; i < 1000 && blog_->HeldNow() < 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(blog_->HeldNow(), 1);
    EXPECT_FALSE(done);
    if (stopInstead)
      blog_->Stop();
    else
      blog_->ReleaseHold();
    caller.join();
    // A stop makes the held call fail, while a release lets it succeed.
    EXPECT_EQ(ok, !stopInstead);
    if (!stopInstead) {
      EXPECT_FALSE(x_.Fault()) << x_.FaultText();
      // Only the next call was held.
      EXPECT_TRUE(Call("blogger.getUsersBlogs", {{kBloggerAppKey}}, Txmlrpc::kStructMode));
    }
  }
}

TEST_F(BlogConversation, ExtraPathsAndMethodsCanBeRegistered) {
  // The handler matches the "/admin/" prefix and receives the query without its "?". An
  // unregistered path still completes the exchange but answers 404.
  blog_->RegisterHandler("GET", "/admin/", [](TestBlog&, const testblog::HttpRequest& rq, testblog::HttpResponse& rs) {
    rs.body = "admin:" + rq.query;
  });
  blog_->RegisterMethod("demo.echo", [](TestBlog&, testblog::BlogState&, const std::vector<testblog::XmlRpcValue>& p) {
    // The echo answers the first parameter's text, or "" when none is sent.
    return testblog::XmlRpcValue::Str(p.empty() ? "" : p[0].text);
  });
  httpupload::THTTPSend2 get;
  ASSERT_TRUE(get.HTTPMethod("GET", blog_->Url("/admin/login?x=1")));
  EXPECT_EQ(get.Document, "admin:x=1");
  ASSERT_TRUE(get.HTTPMethod("GET", blog_->Url("/nothing")));
  EXPECT_EQ(get.ResultCode, 404);

  x_.BeginRequest("demo.echo");
  x_.AddParam("hi", kXmlString);
  x_.EndRequest();
  ASSERT_TRUE(Post(x_.Request(), Txmlrpc::kParamMode));
  EXPECT_EQ(x_.GetValue(""), "hi");
}

TEST_F(BlogConversation, KeepsHttp11ConnectionsAndServesSeveralClientsAtOnce) {
  std::vector<std::thread> threads;
  std::vector<int> ok(4, 0);
  // Four threads make five calls each over HTTP/1.1. Every thread has its own client and codec,
  // and writes only its own slot in ok, which is read after all joins.
  for (size_t t = 0; t < ok.size(); ++t)
    threads.emplace_back([this, t, &ok] {
      httpupload::THTTPSend2 http;
      http.Protocol = "1.1";
      Txmlrpc x;
      for (int i = 0; i < 5; ++i) {
        x.BeginRequest("blogger.getUsersBlogs");
        x.AddParam(kBloggerAppKey, kXmlString);
        x.AddParam("me", kXmlString);
        x.AddParam("p(w)&", kXmlString);
        x.EndRequest();
        http.Clear();
        http.MimeType = "text/xml";
        http.Document = x.Request();
        if (http.HTTPMethod("POST", blog_->Url("/"))) {
          x.ParseResponse(http.Document, Txmlrpc::kStructMode);
          if (!x.Fault()) ++ok[t];
        }
      }
    });
  for (auto& th : threads) th.join();
  for (int n : ok) EXPECT_EQ(n, 5);
}

}  // namespace
}  // namespace mirvanel
