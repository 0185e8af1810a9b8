// The plug-ins' blog interface and the storage place against a loopback blog.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "BlogReplies.h"
#include "FakeClock.h"
#include "common/Base64.h"
#include "common/ComPtr.h"
#include "common/RecordText.h"
#include "common/TextHelpers.h"
#include "common/LocalDateText.h"
#include "engine/Tblogapi.h"
#include "engine/Tintf_place.h"
#include "engine/Ttistory.h"
#include "tests/support/TestSupport.h"

namespace mirvanel {
namespace {

using test::FakeClock;
using test::RawRequest;
using test::ScriptedServer;

// A blog answering by method name; the test fills in the answers.
struct Blog {
  // Guards answers and media, which the server thread and the test thread both touch.
  std::mutex m;
  std::map<std::string, std::string> answers;  // method -> full HTTP answer
  std::vector<std::string> media;             // decoded bits of every newMediaObject
  // Handles one request per connection. For newMediaObject it decodes the text between the base64
  // tags, then sends the stored answer for the method.
  ScriptedServer server{[this](ScriptedServer& s, net::TcpSocket& c) {
    RawRequest r;
    if (!s.ReadRequest(c, r)) return;
    const std::string method = test::MethodOf(r);
    std::string answer;
    {
      std::lock_guard lock(m);
      if (method == "metaWeblog.newMediaObject") {
        // a + 8 skips the eight characters of "<base64>".
        const auto a = r.body.find("<base64>"), b = r.body.find("</base64>");
        std::string bits;
        // If either tag is missing, bits stays empty but is still pushed, so media keeps one entry
        // per upload.
        if (a != std::string::npos && b != std::string::npos) Base64Decode(r.body.substr(a + 8, b - a - 8), bits);
        media.push_back(bits);
      }
      auto it = answers.find(method);
      // An unscripted method gets a 500 with an empty body, which the API reports as a network
      // failure.
      answer = it == answers.end() ? test::HttpAnswer(500, "") : it->second;
    }
    c.SendString(answer);
  }};
  void Answer(const std::string& method, const std::string& answer) {
    std::lock_guard lock(m);
    answers[method] = answer;
  }
  std::vector<RawRequest> Requests() const { return server.Requests(); }
};

// An account pointing at the loopback server's /api path, with user "me" and password "pw".
TtransAccount AccountOf(const Blog& blog) { return {"", "7", blog.server.Url("/api"), "me", "pw"}; }

// The injected clock records retry pauses instead of sleeping them.
ComPtr<IBlogAPIPlugin_V1> Api(const Blog& blog, std::shared_ptr<FakeClock> clock) {
  Tblogapi* api = Tblogapi::Create(AccountOf(blog));
  api->SetClock(std::move(clock));
  return ComPtr<IBlogAPIPlugin_V1>::Adopt(api);
}

// Reads the fault string, or the code when asked; a null pointer shows as "(null)", so absent and
// empty stay apart.
std::string Fault(IBlogAPIPlugin_V1& api, bool code = false) {
  const char* text = nullptr;
  if (code)
    api.GetFaultCode(&text);
  else
    api.GetFaultString(&text);
  return text ? text : "(null)";
}

// With no scripted answer each try gets a 500: three requests, 100 ms pauses only between them,
// return 1, the network text as the fault, and an empty code.
TEST(Tblogapi, PostTriesThreeTimesAHundredMillisecondsApart) {
  Blog blog;
  auto clock = std::make_shared<FakeClock>();
  auto api = Api(blog, clock);
  EXPECT_EQ(api->DeletePost("9"), 1);
  EXPECT_EQ(blog.Requests().size(), 3u);
  EXPECT_EQ(clock->Sleeps(), (std::vector<std::int64_t>{100, 100}));
  EXPECT_EQ(Fault(*api.get()), "결과값이 없습니다. 또는 네트워크 에러");
  EXPECT_EQ(Fault(*api.get(), true), "");
}

// A fault reply ends the call after one request, and its text and number become the fault string
// and code.
TEST(Tblogapi, FaultTextsComeFromTheReply) {
  Blog blog;
  auto api = Api(blog, std::make_shared<FakeClock>());
  // read as members and as parameters alike
  blog.Answer("blogger.deletePost", test::HttpAnswer(200, test::FaultReply(4, "no such post")));
  blog.Answer("metaWeblog.newPost", test::HttpAnswer(200, test::FaultReply(5, "denied")));
  EXPECT_EQ(api->DeletePost("9"), 1);
  EXPECT_EQ(Fault(*api.get()), "no such post");
  EXPECT_EQ(Fault(*api.get(), true), "4");
  TPostRec post{};
  EXPECT_EQ(api->NewPost(&post), 1);
  EXPECT_EQ(Fault(*api.get()), "denied");
  EXPECT_EQ(Fault(*api.get(), true), "5");
  EXPECT_EQ(blog.Requests().size(), 2u);  // a fault is an answer: no retry
}

// One POST, no retry; the file arrives byte for byte through the Base64
// stream, and the announced length is exactly the body.
TEST(Tblogapi, NewMediaObjectDeliversFilesByteExact) {
  // Sizes 0 to 3 cover every Base64 padding case; 6000 and 6001 sit on either side of the
  // 6000-byte progress step.
  test::TempDir dir;
  Blog blog;
  auto api = Api(blog, std::make_shared<FakeClock>());
  blog.Answer("metaWeblog.newMediaObject", test::HttpAnswer(200, test::StructReply({{"url", "http://b.example/att/x.tmp"}})));
  std::size_t n = 0;
  for (std::size_t size : {0, 1, 2, 3, 6000, 6001}) {
    std::string bytes(size, '\0');
    // A repeating pattern that includes zero bytes, so any truncation or text handling would show
    // up.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 31 + 7) & 0xFF);
    test::WriteFile(dir.file("part"), bytes);
    char url[64] = "stale";
    struct Seen {
      std::vector<std::pair<std::int64_t, std::int64_t>> calls;
    } seen;
    // A lambda without captures converts to the plain function pointer the API takes; ctx is
    // &seen.
    auto progress = [](void* ctx, std::int64_t total, std::int64_t sent, std::uint8_t*) noexcept {
      static_cast<Seen*>(ctx)->calls.emplace_back(total, sent);
    };
    ASSERT_EQ(api->NewMediaObject("abc.tmp", dir.file("part").c_str(), url, sizeof url, progress, &seen), 0) << size;
    EXPECT_STREQ(url, "http://b.example/att/x.tmp");
    ++n;
    const auto requests = blog.Requests();
    ASSERT_EQ(requests.size(), n);
    const RawRequest& r = requests.back();
    // The announced length must equal the body the server actually received.
    EXPECT_EQ(r.Header("Content-Length"), std::to_string(r.body.size())) << size;
    EXPECT_EQ(r.Header("Content-Type"), "text/xml");
    EXPECT_NE(r.body.find("<name>name</name><value><string>abc.tmp</string></value>"), std::string::npos);
    // The server thread writes media, so it is read under the same lock.
    std::lock_guard lock(blog.m);
    EXPECT_EQ(blog.media.back(), bytes) << size;
    // One progress call per started 6000-byte chunk: 0 bytes gives 0 calls, 6000 gives 1, and 6001
    // gives (6001 + 5999) / 6000 = 2.
    EXPECT_EQ(seen.calls.size(), (size + 5999) / 6000) << size;
  }
}

// Uploads differ from posts: a missing file sends nothing, and a 500 is not retried. A reply
// without "url" is a failure, and the address is cut to the buffer size given.
TEST(Tblogapi, NewMediaObjectFailures) {
  test::TempDir dir;
  test::WriteFile(dir.file("part"), std::string(20000, 'x'));
  Blog blog;
  auto api = Api(blog, std::make_shared<FakeClock>());
  char url[16];
  // no file: nothing is sent
  EXPECT_EQ(api->NewMediaObject("a", dir.file("none").c_str(), url, sizeof url, nullptr, nullptr), 1);
  EXPECT_TRUE(blog.Requests().empty());
  // 500: one try only
  EXPECT_EQ(api->NewMediaObject("a", dir.file("part").c_str(), url, sizeof url, nullptr, nullptr), 1);
  EXPECT_EQ(blog.Requests().size(), 1u);
  EXPECT_EQ(Fault(*api.get()), "결과값이 없습니다. 또는 네트워크 에러");
  // an answer without an address
  blog.Answer("metaWeblog.newMediaObject", test::HttpAnswer(200, test::StructReply({{"file", "x"}})));
  EXPECT_EQ(api->NewMediaObject("a", dir.file("part").c_str(), url, sizeof url, nullptr, nullptr), 1);
  EXPECT_EQ(Fault(*api.get()), "결과 주소가 없습니다. 업로드가 정상적으로 되지 않았습니다.");
  // the caller's buffer is never overrun
  blog.Answer("metaWeblog.newMediaObject",
              test::HttpAnswer(200, test::StructReply({{"url", "http://b.example/a/very/long/address.tmp"}})));
  char small[12];
  std::memset(small, 'z', sizeof small);
  // Only 8 bytes are offered, so 7 characters and a terminator are written, and small[8] stays
  // 'z'.
  EXPECT_EQ(api->NewMediaObject("a", dir.file("part").c_str(), small, 8, nullptr, nullptr), 0);
  EXPECT_STREQ(small, "http://");
  EXPECT_EQ(small[8], 'z');
  // a cancel from the progress callback ends the upload
  const std::size_t before = blog.Requests().size();
  // Stops once 12000 of the 20000 bytes have been reported sent.
  auto cancel = [](void*, std::int64_t, std::int64_t sent, std::uint8_t* stop) noexcept {
    if (sent >= 12000) *stop = 1;
  };
  EXPECT_EQ(api->NewMediaObject("a", dir.file("part").c_str(), url, sizeof url, cancel, nullptr), 1);
  // At most one request, since the connection may already be open when the cancel comes.
  EXPECT_LE(blog.Requests().size(), before + 1);
}

// Returns the raw XML inside the first member with that name, or "(none)" if there is none.
std::string Member(const std::string& body, const std::string& name) {
  const std::string open = "<member><name>" + name + "</name><value>";
  const auto a = body.find(open);
  if (a == std::string::npos) return "(none)";
  const auto from = a + open.size();
  return body.substr(from, body.find("</value></member>", from) - from);
}

// The record goes out as metaWeblog members: the title as a string, the description XML-escaped,
// categories as an array, and the date converted to "20260102T03:04:05Z". Publish goes as the
// trailing boolean parameter, and the reply's value "77" is copied into postid.
TEST(Tblogapi, NewPostSendsTheRecordAndTakesThePostId) {
  Blog blog;
  auto api = Api(blog, std::make_shared<FakeClock>());
  blog.Answer("metaWeblog.newPost", test::HttpAnswer(200, test::ValueReply("77")));
  std::string description = "body <b>text</b>";
  TPostRec post{};
  SetRecordText(post.title, "제목");
  post.description = description.data();
  // The capacity counts the terminator.
  post.descriptionCapacity = static_cast<std::int32_t>(description.size() + 1);
  SetRecordText(post.categories, "music");
  SetRecordText(post.dateCreated, "2026-01-02 03:04:05");
  post.publish = 1;
  post.mt_allow_comments = 1;
  SetRecordText(post.mt_keywords, "k");
  ASSERT_EQ(api->NewPost(&post), 0);
  EXPECT_STREQ(post.postid, "77");
  const std::string body = blog.Requests().back().body;
  EXPECT_EQ(Member(body, "title"), "<string>제목</string>");
  EXPECT_EQ(Member(body, "description"), "<string>body &lt;b&gt;text&lt;/b&gt;</string>");
  EXPECT_EQ(Member(body, "categories"), "<array><data><value><string>music</string></value></data></array>");
  EXPECT_EQ(Member(body, "dateCreated"), "<dateTime.iso8601>20260102T03:04:05Z</dateTime.iso8601>");
  EXPECT_EQ(Member(body, "mt_allow_comments"), "<i4>1</i4>");
  EXPECT_NE(body.find("<param><value><boolean>1</boolean></value></param></params>"), std::string::npos);

  // a date it cannot read goes out as now
  SetRecordText(post.dateCreated, "next tuesday");
  ASSERT_EQ(api->NewPost(&post), 0);
  const std::string sent = Member(blog.Requests().back().body, "dateCreated");
  const std::string now = FormatLocalDateTime(LocalNow());  // yyyy-MM-dd HH:mm:ss
  EXPECT_EQ(sent.substr(0, 27), "<dateTime.iso8601>" + now.substr(0, 4) + now.substr(5, 2) + now.substr(8, 2) + "T");

  // An empty post id is a failure, with its own fault text.
  blog.Answer("metaWeblog.newPost", test::HttpAnswer(200, test::ValueReply("")));
  EXPECT_EQ(api->NewPost(&post), 1);
  EXPECT_EQ(Fault(*api.get()), "postid 값을 찾을수 없습니다.");
}

// A 16-character description into an 8-byte buffer keeps "0123456" plus a terminator. The ISO date
// is read back as "yyyy-MM-dd HH:mm:ss", and a non-numeric flag such as "x" reads as 0.
TEST(Tblogapi, GetPostFillsTheRecordWithinItsBuffers) {
  Blog blog;
  auto api = Api(blog, std::make_shared<FakeClock>());
  blog.Answer("metaWeblog.getPost",
              test::HttpAnswer(200, test::StructReply({{"link", "http://b/5"},
                                                       {"description", "0123456789abcdef"},
                                                       {"title", "t"},
                                                       {"dateCreated", "20260102T03:04:05Z"},
                                                       {"publish", "1"},
                                                       {"mt_allow_pings", "x"},
                                                       {"postid", "5"}})));
  char description[8];
  TPostRec post{};
  post.description = description;
  post.descriptionCapacity = sizeof description;
  ASSERT_EQ(api->GetPost("5", &post), 0);
  EXPECT_STREQ(post.link, "http://b/5");
  EXPECT_STREQ(description, "0123456");
  EXPECT_STREQ(post.dateCreated, "2026-01-02 03:04:05");
  EXPECT_EQ(post.publish, 1);
  EXPECT_EQ(post.mt_allow_pings, 0);
  EXPECT_STREQ(post.postid, "5");
}

// A date without a time reads as midnight; the compact 8-digit form, surrounding blanks and a 'T'
// separator are all accepted.
TEST(Tblogapi, ADateAloneIsThatDay) {
  struct Case {
    std::string sent, read;
  } cases[] = {
      {"2024-01-01", "2024-01-01 00:00:00"},
      {"20240229", "2024-02-29 00:00:00"},
      {" 2024-12-31 ", "2024-12-31 00:00:00"},
      {"2024-01-01T10:20:30", "2024-01-01 10:20:30"},
  };
  for (const Case& c : cases) {
    Blog blog;
    auto api = Api(blog, std::make_shared<FakeClock>());
    blog.Answer("metaWeblog.getPost",
                test::HttpAnswer(200, test::StructReply({{"dateCreated", c.sent}, {"postid", "5"}})));
    TPostRec post{};
    ASSERT_EQ(api->GetPost("5", &post), 0);
    EXPECT_STREQ(post.dateCreated, c.read.c_str()) << c.sent;
  }
}

// Member names are matched without regard to case. The count is 3 because index 0 is an entry the
// reply did not supply, with an empty name and id "0", for which GetCategory returns 1. Indexes 3
// and -1 return 1 and leave the record untouched.
TEST(Tblogapi, CategoriesAndRecentPostsAreKeptForTheIndexCalls) {
  Blog blog;
  auto api = Api(blog, std::make_shared<FakeClock>());
  const std::string two =
      "<?xml version=\"1.0\"?><methodResponse><params><param><value><array><data>"
      "<value><struct><member><name>categoryId</name><value><string>3</string></value></member>"
      "<member><name>categoryName</name><value><string>music</string></value></member></struct></value>"
      "<value><struct><member><name>CATEGORYNAME</name><value><string>photo</string></value></member>"
      "<member><name>categoryid</name><value><string>4</string></value></member></struct></value>"
      "</data></array></value></param></params></methodResponse>";
  blog.Answer("mt.getCategoryList", test::HttpAnswer(200, two));
  ASSERT_EQ(api->GetCategoryList(), 0);
  ASSERT_EQ(api->GetCategoryCount(), 3);
  TCategoryRec rec{};
  EXPECT_EQ(api->GetCategory(0, &rec), 1);
  EXPECT_STREQ(rec.name, "");
  EXPECT_STREQ(rec.id, "0");
  EXPECT_EQ(api->GetCategory(api->GetCategoryCount() - 1, &rec), 0);
  EXPECT_STREQ(rec.name, "photo");
  EXPECT_STREQ(rec.id, "4");
  SetRecordText(rec.name, "keep");
  EXPECT_EQ(api->GetCategory(3, &rec), 1);
  EXPECT_EQ(api->GetCategory(-1, &rec), 1);
  EXPECT_STREQ(rec.name, "keep");

  blog.Answer("metaWeblog.getRecentPosts", test::HttpAnswer(200, two));
  ASSERT_EQ(api->GetRecentPosts(2), 0);
  // The requested count is sent as a string parameter.
  EXPECT_NE(blog.Requests().back().body.find("<param><value><string>2</string></value></param>"), std::string::npos);
  EXPECT_EQ(api->GetRecentPostCount(), 2);
  TPostRec post{};
  // Index 2 is past the two kept posts.
  EXPECT_EQ(api->GetRecentPost(2, &post), 1);
  EXPECT_EQ(api->GetRecentPost(0, &post), 0);
}

// --- storage place ---

struct PlaceFixture {
  Blog blog;
  std::string storedId;
  // The place reads and writes its post id through these two callables, which here use storedId.
  Tintf_place place{AccountOf(blog), {[this] { return storedId; }, [this](const std::string& id) { storedId = id; }}};
  // A fake clock, so any retry pauses in the place's calls are recorded instead of slept.
  PlaceFixture() { place.SetClock(std::make_shared<FakeClock>()); }
};

// CreatePlace posts a draft (boolean 0) with the storage title and a body of one created tag
// holding a 19-character local date-time, and returns the new post id.
TEST(Tintf_place, CreatePlaceMakesADraftWithItsCreationTime) {
  PlaceFixture f;
  f.blog.Answer("metaWeblog.newPost", test::HttpAnswer(200, test::ValueReply("31")));
  std::string id;
  ASSERT_TRUE(f.place.CreatePlace(id));
  EXPECT_EQ(id, "31");
  const std::string body = f.blog.Requests().back().body;
  EXPECT_EQ(Member(body, "title"), "<string>[::PLACE::] 미르바넬에서 사용하는 저장소 입니다.</string>");
  // the codec writes "-" as "&#45;"
  const std::string description = ReplaceAll(Member(body, "description"), "&#45;", "-");
  const std::string head = "<string>&lt;created&gt;", tail = "&lt;/created&gt;</string>";
  // The body must be exactly the tag pair around 19 characters, so nothing else is written.
  ASSERT_EQ(description.size(), head.size() + 19 + tail.size()) << description;
  EXPECT_EQ(description.substr(0, head.size()), head);
  EXPECT_TRUE(ParseLocalDateTime(description.substr(head.size(), 19)).has_value()) << description;
  EXPECT_NE(body.find("<boolean>0</boolean></value></param></params>"), std::string::npos);
  f.place.SetPlaceId(id);
  EXPECT_EQ(f.place.GetPlaceId(), "31");
}

// A title is accepted only when, after leading blanks, it starts with the storage marker.
// Otherwise both load and save fail with the wrong-place text and no editPost is sent. On save the
// title is resent from its '[' on.
TEST(Tintf_place, OnlyAStoragePostIsLoadedOrSaved) {
  struct Case {
    std::string title;
    bool accepted;
  } cases[] = {
      {"[::PLACE::] 미르바넬에서 사용하는 저장소 입니다.", true},
      {"   [::PLACE::] with blanks before", true},
      {"my holiday [::PLACE::]", false},
      {"", false},
  };
  for (const auto& c : cases) {
    PlaceFixture f;
    f.blog.Answer("metaWeblog.getPost",
                  test::HttpAnswer(200, test::StructReply({{"title", c.title},
                                                           {"description", "&lt;created&gt;x&lt;/created&gt;"},
                                                           {"publish", "0"}})));
    f.blog.Answer("metaWeblog.editPost", test::HttpAnswer(200, test::ValueReply("1")));
    std::string body;
    EXPECT_EQ(f.place.LoadPlace("31", body), c.accepted) << c.title;
    // The loaded body comes back unescaped.
    EXPECT_EQ(body, c.accepted ? "<created>x</created>" : "") << c.title;
    EXPECT_EQ(f.place.SavePlace("31", "<created>x</created><lastupload>5</lastupload>"), c.accepted) << c.title;
    const auto requests = f.blog.Requests();
    if (!c.accepted) {
      EXPECT_EQ(f.place.FaultString(), "잘못된 저장소입니다.");
      for (const auto& r : requests) EXPECT_NE(test::MethodOf(r), "metaWeblog.editPost");
      continue;
    }
    ASSERT_EQ(test::MethodOf(requests.back()), "metaWeblog.editPost");
    EXPECT_EQ(Member(requests.back().body, "title"), "<string>" + std::string(c.title.substr(c.title.find('['))) + "</string>");
    EXPECT_EQ(Member(requests.back().body, "description"),
              "<string>&lt;created&gt;x&lt;/created&gt;&lt;lastupload&gt;5&lt;/lastupload&gt;</string>");
  }
}

}  // namespace
}  // namespace mirvanel

namespace mirvanel {
namespace {

// A job's hard cancel reaches its storage place: nothing more goes out.
TEST(Tintf_place, AnAbortedServiceSendsNothingMore) {
  // After Abort no request leaves: LoadPlace fails, clears the body and reports the network text.
  PlaceFixture f;
  f.place.Abort();
  std::string body = "stale";
  EXPECT_FALSE(f.place.LoadPlace("31", body));
  EXPECT_EQ(body, "");
  EXPECT_TRUE(f.blog.Requests().empty());
  EXPECT_EQ(f.place.FaultString(), "결과값이 없습니다. 또는 네트워크 에러");
}

}  // namespace
}  // namespace mirvanel

namespace mirvanel {
namespace {

// The job and the storage place take the logged-in account's fields, and the
// place keeps its post id in the account's catalogue row.
TEST(Tintf_place, TakesTheAccountAndKeepsItsIdInTheCatalogue) {
  test::TempDir dir;
  // A catalogue in a temporary database; FindOrAddLogin creates the row the account and place id
  // are read from.
  Ttistory catalogue(dir.file("main.db"));
  catalogue.SetLogin("http://b.example/api", "http://b.example/login", "me", "pw", 6);
  catalogue.FindOrAddLogin();
  const TtransAccount account = TtransAccount::From(catalogue.Account());
  EXPECT_EQ(account.apiurl, "http://b.example/api");
  EXPECT_EQ(account.loginurl, "http://b.example/login");
  EXPECT_EQ(account.userid, "me");
  EXPECT_EQ(account.password, "pw");
  // CatalogueIds ties the place id to the catalogue row, so SetPlaceId shows up in
  // catalogue.GetPlaceId.
  Tintf_place place(account, Tintf_place::CatalogueIds(catalogue));
  EXPECT_EQ(place.GetPlaceId(), "");
  place.SetPlaceId("31");
  EXPECT_EQ(catalogue.GetPlaceId(), "31");
  EXPECT_EQ(place.GetPlaceId(), "31");
}

}  // namespace
}  // namespace mirvanel
