// Parts uploaded through the plug-ins' blog interface, listed in a draft
// index post, found again by a job through the post's page behind the admin
// login, and fetched back byte for byte, all against the test blog.
#include <gtest/gtest.h>

#include "FakeClock.h"
#include "TestJob.h"
#include "common/Base64.h"
#include "common/ComPtr.h"
#include "common/RecordText.h"
#include "common/TextHelpers.h"
#include "engine/Tblogapi.h"
#include "tests/support/TestSupport.h"
#include "tools/testblog/BlogPages.h"
#include "tools/testblog/TestBlog.h"

namespace mirvanel {
namespace {

using test::FakeClock;
using test::TestJob;
using testblog::TestBlog;

struct RoundTrip : ::testing::Test {
  TestBlog blog;
  test::TempDir dir;
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::shared_ptr<TSimpleConfig> settings = std::make_shared<TSimpleConfig>();

  void SetUp() override {
    testblog::AddBlogPages(blog);
    ASSERT_TRUE(blog.Start());
  }

  // Points the job at this blog's login page and root with the blog's own user and password.
  TtransAccount Account() const {
    return {blog.Url("/login"), "1", blog.Url("/"), blog.options().user, blog.options().password};
  }

  // Each API gets the shared fake clock, so its waits take no real time.
  ComPtr<IBlogAPIPlugin_V1> Api() {
    Tblogapi* api = Tblogapi::Create(Account());
    api->SetClock(clock);
    return ComPtr<IBlogAPIPlugin_V1>::Adopt(api);
  }

  // Uploads bytes as a part; its address.
  std::string Upload(IBlogAPIPlugin_V1& api, const std::string& name, const std::string& bytes) {
    test::WriteFile(dir.file(name), bytes);
    // The buffer starts empty, so a call that fills nothing yields "". The result is read up to
    // its first NUL.
    char url[512] = "";
    EXPECT_EQ(api.NewMediaObject(name.c_str(), dir.file(name).c_str(), url, sizeof url, nullptr, nullptr), 0);
    return url;
  }

  // A draft index post listing the given names as attachment markup.
  std::string IndexPost(IBlogAPIPlugin_V1& api, const std::vector<std::string>& names, const std::string& tail = {}) {
    // The fixed value marker comes first, then one numbered attachment marker per name. The lookup
    // later matches these names against the post's page.
    std::string description = "<value>0A1B</value><br>";
    for (std::size_t i = 0; i < names.size(); ++i)
      description += "<b>" + std::to_string(i + 1) + "</b>[##_1C|" + names[i] + "||_##]";
    description += "<br>" + tail;
    TPostRec post{};
    SetRecordText(post.title, "a.bin");
    // The description points into the local string, which lives only until return. The capacity
    // counts the terminating NUL.
    post.description = description.data();
    post.descriptionCapacity = static_cast<std::int32_t>(description.size() + 1);
    post.publish = 0;
    EXPECT_EQ(api.NewPost(&post), 0);
    return post.postid;
  }

  std::string Lookup(const std::string& postid, std::vector<std::string>& list, bool& fromList) {
    std::string error = "not run";
    // The lookup runs on the job's thread, and Join waits, so list and fromList are set by return.
    // The error stays "not run" if the body never ran.
    TestJob job([&](TestJob& j) { error = j.GetPartAddresses(postid, list, fromList); }, Account());
    job.SetClock(clock);
    job.SetSettings(settings.get());
    job.Start();
    job.Join();
    return error;
  }

  std::vector<std::string> Served() const {
    std::vector<std::string> lines;
    // Query strings are cut off, so requests compare by method and path alone.
    for (const auto& r : blog.Log()) lines.push_back(r.method + " " + r.target.substr(0, r.target.find('?')));
    return lines;
  }

  // A URL without '/' gives the whole string, because rfind's npos plus one wraps to 0.
  static std::string LastSegment(const std::string& url) { return url.substr(url.rfind('/') + 1); }
};

// Bytes(3, 2) gives 2, 133 and 264 & 0xFF = 8. Different seeds keep the parts distinct.
std::string Bytes(std::size_t n, int seed) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + seed) & 0xFF);
  return s;
}

TEST_F(RoundTrip, ThreeAttachmentsResolveThroughTheDraftsPageAfterTheAdminLogin) {
  auto api = Api();
  // Covers a large part, a three-byte part and an empty one.
  const std::vector<std::string> parts = {Bytes(6001, 1), Bytes(3, 2), Bytes(0, 3)};
  std::vector<std::string> urls, names;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    urls.push_back(Upload(*api.get(), "part" + std::to_string(i) + ".tmp", parts[i]));
    names.push_back(LastSegment(urls.back()));
  }
  const std::string postid = IndexPost(*api.get(), names);
  // Taken after the uploads and the post, so only the lookup's requests are compared.
  const std::size_t before = blog.Log().size();

  std::vector<std::string> list;
  bool fromList = true;
  EXPECT_EQ(Lookup(postid, list, fromList), "");
  EXPECT_FALSE(fromList);
  EXPECT_EQ(list, urls);
  const auto served = Served();
  // The lookup makes exactly three requests: an XML-RPC POST to the root, the admin login, then
  // the post's page.
  EXPECT_EQ(std::vector<std::string>(served.begin() + static_cast<std::ptrdiff_t>(before), served.end()),
            (std::vector<std::string>{"POST /", "POST /login", "GET /" + postid}));

  // and the addresses give the parts back
  for (std::size_t i = 0; i < urls.size(); ++i) {
    Ttransbase::THTTPSend2 http;
    // The list keeps upload order, so list[i] must return parts[i] byte for byte.
    ASSERT_TRUE(http.HTTPMethod("GET", list[i]));
    EXPECT_EQ(http.ResultCode, 200);
    EXPECT_EQ(http.Document, parts[i]) << i;
  }
}

TEST_F(RoundTrip, ANameThePageDoesNotShowStopsTheLookup) {
  auto api = Api();
  const std::string url = Upload(*api.get(), "p.tmp", Bytes(10, 4));
  const std::string postid = IndexPost(*api.get(), {LastSegment(url), "neverloaded.tmp"});
  std::vector<std::string> list;
  bool fromList = false;
  // The second name was never uploaded, so the page cannot give its address. The list keeps the
  // resolved first address and the bare name.
  EXPECT_EQ(Lookup(postid, list, fromList), "파일주소를 찾을수 없습니다.");
  EXPECT_EQ(list, (std::vector<std::string>{url, "neverloaded.tmp"}));
}

TEST_F(RoundTrip, AFileLinkListIsUsedWithoutThePage) {
  auto api = Api();
  const std::string a = Upload(*api.get(), "a.tmp", Bytes(5, 5));
  const std::string b = Upload(*api.get(), "b.tmp", Bytes(5, 6));
  // Each address is Base64-encoded and followed by '|' inside filelink tags, appended after the
  // attachment markup.
  const std::string links = "<filelink>" + Base64Encode(a) + "|" + Base64Encode(b) + "|</filelink>";
  const std::string postid = IndexPost(*api.get(), {LastSegment(a), LastSegment(b)}, links);
  const std::size_t before = blog.Log().size();
  std::vector<std::string> list;
  bool fromList = false;
  EXPECT_EQ(Lookup(postid, list, fromList), "");
  EXPECT_TRUE(fromList);
  EXPECT_EQ(list, (std::vector<std::string>{a, b}));
  // A single request: the addresses come from the list, with no login and no page load.
  EXPECT_EQ(blog.Log().size(), before + 1);  // the getPost only
}

TEST_F(RoundTrip, AttachmentAddressesWithAndWithoutLocation) {
  auto api = Api();
  const std::string url = Upload(*api.get(), "x.tmp", Bytes(100, 7));
  // The text after "/attachment/" is reused under the other prefixes.
  const std::string tail = url.substr(url.find("/attachment/") + std::string("/attachment/").size());
  struct Case {
    std::string path;
    bool ok;
    std::string address;
  } cases[] = {
      {"/redirect/" + tail, true, url},              // 302 with a relative Location
      {"/download/" + tail, true, "/download/" + tail},  // 200, attachment, no Location
      {"/attachment/" + tail, false, "/attachment/" + tail},
      {"/redirect/999/none", false, "/redirect/999/none"},
  };
  for (const auto& c : cases) {
    Ttransbase::THTTPSend2 http;
    std::string address = blog.Url(c.path);
    EXPECT_EQ(ResolveAttachmentUrl(http, address), c.ok) << c.path;
    // Expected addresses starting with '/' are relative to the blog. For the failing cases the
    // address is left unchanged.
    EXPECT_EQ(address, c.address[0] == '/' ? blog.Url(c.address) : c.address) << c.path;
  }
}

TEST_F(RoundTrip, TheAdminLoginSetsTheSessionOnlyForTheRightPassword) {
  for (bool right : {false, true}) {
    TtransAccount account = Account();
    if (!right) account.password = "wrong&pass";
    bool fresh = false;
    std::string page;
    // A fresh draft for each pass.
    const std::string postid = IndexPost(*Api().get(), {});
    TestJob job(
        [&](TestJob& j) {
          fresh = j.AdminLogin();
          j.GetPage(blog.Url("/" + postid), page);
        },
        account);
    job.SetClock(clock);
    job.Start();
    job.Join();
    // a wrong password still answers 200 (the form again): the blog alone knows
    EXPECT_TRUE(fresh);
    // The draft's title shows only to a session the blog accepted, which tells the right password
    // from the wrong one.
    EXPECT_EQ(page.find("<h1>a.bin</h1>") != std::string::npos, right) << page.substr(0, 100);
  }
}

}  // namespace
}  // namespace mirvanel
