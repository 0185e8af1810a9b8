// The frame's blog requests against a loopback server.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "BlogReplies.h"
#include "FakeClock.h"
#include "TestJob.h"

namespace mirvanel {
namespace {

using namespace std::chrono_literals;
using test::FakeClock;
using test::RawRequest;
using test::ScriptedServer;
using test::TestJob;

// Answers every request with the same bytes.
ScriptedServer::Script Always(std::string reply) {
  // The reply is captured by value, so the script keeps its own copy; if ReadRequest fails,
  // nothing is sent on that connection.
  return [reply](ScriptedServer& s, net::TcpSocket& c) {
    RawRequest r;
    if (s.ReadRequest(c, r)) c.SendString(reply);
  };
}

// The login address, the API address and the password containing '&' feed the requests whose
// lines, bodies and form encoding the tests below check.
TtransAccount AccountOf(const ScriptedServer& server) {
  return {server.Url("/login"), "7", server.Url("/api"), "me@blog", "p&w"};
}

// Builds the same metaWeblog.getPost body the job is asked to send, so a test can compare it with
// the body the server received, byte for byte.
std::string GetPostRequest(const std::string& postid = "5") {
  Txmlrpc codec;
  codec.BeginRequest("metaWeblog.getPost");
  codec.AddParam(postid, kXmlString);
  codec.AddParam("me@blog", kXmlString);
  codec.AddParam("p&w", kXmlString);
  codec.EndRequest();
  return codec.Request();
}

// The fake clock records each requested sleep instead of sleeping, so retry waits cost no time and
// can be checked. The job is given a raw pointer to the settings. Each test declares Env before
// the job, so the job is destroyed, and joined, first.
struct Env {
  std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
  std::shared_ptr<TSimpleConfig> settings = std::make_shared<TSimpleConfig>();
  void Apply(TestJob& job) {
    job.SetClock(clock);
    job.SetSettings(settings.get());
  }
};

// Start runs the body on the job's thread; Join returns once it has ended, so the captured results
// can then be read.
void RunToEnd(TestJob& job) {
  job.Start();
  job.Join();
}

// Two failed tries cost two waits of three seconds (the wait follows the
// second failure too); then the codec reports the blog's fault or, with no
// XML-RPC reply at all, the network text.
TEST(TransferRequests, TwoFailuresCostTwoTriesAndTwoWaits) {
  // Each case answers with status 500: an empty body, a non-XML body, or an XML-RPC fault with
  // code 4. The last gives "(4) message"; the first two give the network text.
  struct Case {
    std::string reply;
    std::string fault;
  } cases[] = {
      {test::HttpAnswer(500, ""), "결과값이 없습니다. 또는 네트워크 에러"},
      {test::HttpAnswer(500, "<html>oops</html>"), "결과값이 없습니다. 또는 네트워크 에러"},
      {test::HttpAnswer(500, test::FaultReply(4, "message")), "(4) message"},
  };
  for (const auto& c : cases) {
    ScriptedServer server(Always(c.reply));
    Env env;
    bool ok = true;
    std::string fault;
    // ok starts true, so a false result can only come from PostXmlRpc itself.
    TestJob job(
        [&](TestJob& j) {
          ok = j.PostXmlRpc(GetPostRequest());
          j.Codec().ParseResponse(j.Response(), Txmlrpc::kStructMode);
          fault = j.FaultText();
        },
        AccountOf(server));
    env.Apply(job);
    RunToEnd(job);
    EXPECT_FALSE(ok);
    EXPECT_EQ(server.Requests().size(), 2u);
    // One 3000 ms sleep follows each of the two failed tries, the last included.
    EXPECT_EQ(env.clock->Sleeps(), (std::vector<std::int64_t>{3000, 3000}));
    EXPECT_EQ(fault, c.fault);
  }
}

// The shared counter makes the first request fail with 500 and every later one succeed with 200.
// So the call succeeds on its second try, after exactly one wait.
TEST(TransferRequests, ASecondTrySucceedsAfterOneWait) {
  std::atomic<int> n{0};
  ScriptedServer server([&](ScriptedServer& s, net::TcpSocket& c) {
    RawRequest r;
    if (s.ReadRequest(c, r)) c.SendString(test::HttpAnswer(n++ == 0 ? 500 : 200, test::ValueReply("42")));
  });
  Env env;
  bool ok = false;
  TestJob job([&](TestJob& j) { ok = j.PostXmlRpc(GetPostRequest()); }, AccountOf(server));
  env.Apply(job);
  RunToEnd(job);
  EXPECT_TRUE(ok);
  EXPECT_EQ(env.clock->Sleeps(), (std::vector<std::int64_t>{3000}));
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  // Checks the retry, not the first try: it must go to the API path with an XML content type and
  // carry the same body.
  EXPECT_EQ(test::RequestLine(requests[1]), "POST /api HTTP/1.0");
  EXPECT_EQ(requests[1].Header("Content-Type"), "text/xml");
  EXPECT_EQ(requests[1].body, GetPostRequest());
}

// With c_enablelog one raw log per call reaches the log sink (not the
// target window), the reply cut to 2000 bytes; without it nothing is built.
TEST(TransferRequests, RawLogGoesToTheLogSinkOncePerCall) {
  // A 3000-byte description makes the reply longer than the 2000-byte cut, so the truncation can
  // be seen.
  const std::string description(3000, 'd');
  const std::string body = test::StructReply({{"description", description}});
  for (bool enabled : {true, false}) {
    ScriptedServer server(Always(test::HttpAnswer(200, body)));
    Env env;
    env.settings->c_enablelog = enabled;
    std::mutex m;
    std::vector<std::pair<std::string, std::string>> logs;
    int targetMessages = 0;
    // The pointers in w and l are read during the call and copied into strings, so the record
    // outlives the message.
    auto sink = std::make_shared<ThreadMessageTarget>([&](unsigned msg, WParam w, LParam l) -> LResult {
      std::lock_guard lock(m);
      if (msg == kMsgRawLog) logs.emplace_back(reinterpret_cast<const char*>(w), reinterpret_cast<const char*>(l));
      return 0;
    });
    // Counts every message of any kind; the test expects none, which shows the raw log goes only
    // to the sink.
    auto target = std::make_shared<ThreadMessageTarget>([&](unsigned, WParam, LParam) -> LResult {
      std::lock_guard lock(m);
      ++targetMessages;
      return 0;
    });
    TestJob job(
        [&](TestJob& j) {
          j.PostXmlRpc(GetPostRequest());
          j.PostXmlRpc(GetPostRequest("6"));
        },
        AccountOf(server));
    env.Apply(job);
    job.SetLogSink(sink);
    job.SetTarget(target);
    RunToEnd(job);
    // Both handlers are stopped before the vectors are read under the same mutex they write under.
    sink->stop();
    target->stop();
    std::lock_guard lock(m);
    EXPECT_EQ(targetMessages, 0);
    if (!enabled) {
      EXPECT_TRUE(logs.empty());
      continue;
    }
    ASSERT_EQ(logs.size(), 2u);
    EXPECT_EQ(logs[0].first, "Trans Raw HTTP");
    const std::string& log = logs[0].second;
    // rfind with position 0 is a starts-with test: the log must open with the method name and then
    // the time field.
    EXPECT_EQ(log.rfind("methodName:metaWeblog.getPost\r\ntime:", 0), 0u) << log.substr(0, 80);
    EXPECT_NE(log.find("\r\nResultCode:200, ResultString:OK\r\n"), std::string::npos);
    EXPECT_NE(log.find("\r\nDocumentSize:" + std::to_string(body.size()) + "\r\n"), std::string::npos);
    EXPECT_NE(log.find("\r\nHTTP/1.0 200 OK\r\n"), std::string::npos);
    // The log must end in the first 2000 bytes of the body, and 256 checks that the 2001st byte is
    // left out.
    EXPECT_EQ(log.substr(log.size() - 2000), body.substr(0, 2000));
    EXPECT_EQ(log.find(body.substr(0, 2001)), std::string::npos);
  }
}

// A server that reads the request and then answers only when told to.
struct StallingServer {
  // received is set once the request has been read; the handler then holds the connection open
  // until release is set or the server is stopping.
  std::atomic<bool> received{false};
  std::atomic<bool> release{false};
  ScriptedServer server{[this](ScriptedServer& s, net::TcpSocket& c) {
    RawRequest r;
    if (!s.ReadRequest(c, r)) return;
    received = true;
    while (!release && !s.Stopping()) std::this_thread::sleep_for(5ms);
    c.SendString(test::HttpAnswer(200, test::ValueReply("late")));
  }};
};

// Cancel(false) must abort the request in flight. Finishing well under the 5 s limit, with a
// single request, shows it neither waited for the stalled reply nor retried.
TEST(TransferRequests, HardCancelAbortsAStalledRequestAtOnce) {
  StallingServer stall;
  Env env;
  bool ok = true;
  TestJob job([&](TestJob& j) { ok = j.PostXmlRpc(GetPostRequest()); }, AccountOf(stall.server));
  env.Apply(job);
  job.Start();
  while (!stall.received) std::this_thread::sleep_for(1ms);
  const auto start = std::chrono::steady_clock::now();
  job.Cancel(false);
  job.Join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  EXPECT_FALSE(ok);
  EXPECT_EQ(stall.server.Requests().size(), 1u);  // no second try once terminated
  // Lets the stalled handler send its late reply and return, so the server can shut down.
  stall.release = true;
}

// Cancel(true) only marks the job terminated. The request in flight runs on: the job is still
// unfinished 50 ms later, and once released the call succeeds with the late reply.
TEST(TransferRequests, SoftCancelLetsTheRequestFinish) {
  StallingServer stall;
  Env env;
  bool ok = false;
  std::string reply;
  TestJob job(
      [&](TestJob& j) {
        ok = j.PostXmlRpc(GetPostRequest());
        reply = j.Response();
      },
      AccountOf(stall.server));
  env.Apply(job);
  job.Start();
  while (!stall.received) std::this_thread::sleep_for(1ms);
  job.Cancel(true);
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(job.Finished());
  stall.release = true;
  job.Join();
  EXPECT_TRUE(ok);
  EXPECT_EQ(reply, test::ValueReply("late"));
  EXPECT_TRUE(job.GetTerminated());
}

// Once terminated, nothing is sent and no earlier reply is left behind for
// the caller to read as the answer.
TEST(TransferRequests, ATerminatedJobSendsNothing) {
  ScriptedServer server(Always(test::HttpAnswer(200, test::ValueReply("first"))));
  Env env;
  bool post = true, page = true, login = true;
  std::string afterPost, afterPage, pageText = "stale", fault;
  TestJob job(
      [&](TestJob& j) {
        ASSERT_TRUE(j.PostXmlRpc(GetPostRequest()));
        j.Cancel(true);
        post = j.PostXmlRpc(GetPostRequest());
        afterPost = j.Response();
        // Parsing the empty response gives the same network text as a reply with no XML-RPC in it.
        j.Codec().ParseResponse(j.Response(), Txmlrpc::kParamMode);
        fault = j.FaultText();
        // pageText starts as "stale" so the test can show GetPage clears it rather than leaving it
        // as it was.
        page = j.GetPage(server.Url("/entry/1"), pageText);
        afterPage = j.Response();
        login = j.AdminLogin();
      },
      AccountOf(server));
  env.Apply(job);
  RunToEnd(job);
  EXPECT_EQ(server.Requests().size(), 1u);
  EXPECT_FALSE(post);
  EXPECT_FALSE(page);
  EXPECT_FALSE(login);
  EXPECT_EQ(afterPost, "");
  EXPECT_EQ(afterPage, "");
  EXPECT_EQ(pageText, "");
  EXPECT_EQ(fault, "결과값이 없습니다. 또는 네트워크 에러");
}

// The first login gets 500 and the second a 302. AdminLogin counts the redirect as accepted after
// one 3000 ms wait. Its second call sends nothing.
TEST(TransferRequests, AdminLoginPostsTheEncodedFormUntilAccepted) {
  std::atomic<int> n{0};
  ScriptedServer server([&](ScriptedServer& s, net::TcpSocket& c) {
    RawRequest r;
    if (s.ReadRequest(c, r))
      c.SendString(n++ == 0 ? test::HttpAnswer(500, "") : test::HttpAnswer(302, "", "Location: /owner\r\n"));
  });
  Env env;
  bool first = false, second = false;
  TestJob job(
      [&](TestJob& j) {
        first = j.AdminLogin();
        second = j.AdminLogin();  // fresh: nothing sent
      },
      AccountOf(server));
  env.Apply(job);
  RunToEnd(job);
  EXPECT_TRUE(first);
  EXPECT_TRUE(second);
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(test::RequestLine(requests[0]), "POST /login HTTP/1.0");
  EXPECT_EQ(requests[0].Header("Content-Type"), "application/x-www-form-urlencoded");
  // The form encodes '@' as %40 and '&' as %26, and ends with save=on.
  EXPECT_EQ(requests[0].body, "loginid=me%40blog&password=p%26w&save=on");
  EXPECT_EQ(env.clock->Sleeps(), (std::vector<std::int64_t>{3000}));
}

// The first GET gets 503 and the retry gets 200, so the body returned is the one from the second
// response.
TEST(TransferRequests, GetPageTriesTwiceAndReturnsTheBody) {
  std::atomic<int> n{0};
  ScriptedServer server([&](ScriptedServer& s, net::TcpSocket& c) {
    RawRequest r;
    if (s.ReadRequest(c, r)) c.SendString(test::HttpAnswer(n++ == 0 ? 503 : 200, "<html>page</html>"));
  });
  Env env;
  bool ok = false;
  std::string text;
  TestJob job([&](TestJob& j) { ok = j.GetPage(server.Url("/entry/1"), text); }, AccountOf(server));
  env.Apply(job);
  RunToEnd(job);
  EXPECT_TRUE(ok);
  EXPECT_EQ(text, "<html>page</html>");
  EXPECT_EQ(server.Requests().size(), 2u);
  EXPECT_EQ(test::RequestLine(server.Requests()[0]), "GET /entry/1 HTTP/1.0");
}

// --- part addresses through a blog ---

struct PostServer {
  std::string description;
  std::string page;
  ScriptedServer server{[this](ScriptedServer& s, net::TcpSocket& c) {
    RawRequest r;
    if (!s.ReadRequest(c, r)) return;
    const std::string line = test::RequestLine(r);
    if (line.rfind("POST /api", 0) == 0)
      c.SendString(test::HttpAnswer(
          200, test::StructReply({{"description", description}, {"link", s.Url("/entry/5")}, {"title", "a.bin"}})));
    else if (line.rfind("POST /login", 0) == 0)
      c.SendString(test::HttpAnswer(200, "welcome"));
    else if (line.rfind("GET /entry/5", 0) == 0)
      c.SendString(test::HttpAnswer(200, page));
    else
      c.SendString(test::HttpAnswer(404, ""));
  }};
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (const auto& r : server.Requests()) lines.push_back(test::RequestLine(r));
    return lines;
  }
};

// Replaces '<', '>' and '&' with entities, so the markup travels as the text of the description
// value rather than as XML.
std::string Escaped(const std::string& html) {
  std::string out;
  for (char ch : html) {
    if (ch == '<')
      out += "&lt;";
    else if (ch == '>')
      out += "&gt;";
    else if (ch == '&')
      out += "&amp;";
    else
      out += ch;
  }
  return out;
}

// Three attachment markers, naming aaaa.tmp, bbbb.tmp and cccc.tmp in that order, each after some
// bold text.
const char* kMarkup = "<b>1</b>[##_1C|aaaa.tmp||_##]<b>2</b>[##_1C|bbbb.tmp||_##]<b>3</b>[##_1C|cccc.tmp||_##]";

// When the description carries a filelink element, its '|'-separated entries become the list, in
// order. fromList is set and only the API request is made. An empty error string means success.
TEST(TransferRequests, PartAddressesFromTheFileLinkList) {
  PostServer blog;
  blog.description =
      Escaped(std::string("<value>X</value><br>") + kMarkup + "<br><filelink>aHR0cDovL2IuZXhhbXBsZS9hdHQvMQ==|" +
              "aHR0cDovL2IuZXhhbXBsZS9hdHQvMg==|</filelink>");
  Env env;
  std::vector<std::string> list;
  bool fromList = false;
  std::string error = "x";
  TestJob job([&](TestJob& j) { error = j.GetPartAddresses("5", list, fromList); }, AccountOf(blog.server));
  env.Apply(job);
  RunToEnd(job);
  EXPECT_EQ(error, "");
  EXPECT_TRUE(fromList);
  EXPECT_EQ(list, (std::vector<std::string>{"http://b.example/att/1", "http://b.example/att/2"}));
  EXPECT_EQ(blog.Lines(), std::vector<std::string>{"POST /api HTTP/1.0"});
}

// Without a filelink element, the job logs in, fetches the post's link page and finds each
// marker's name in a src or href attribute. A name missing from the page, as bbbb.tmp is in the
// second case, fails the whole lookup with the error text.
TEST(TransferRequests, PartAddressesThroughThePostPage) {
  struct Case {
    std::string page;
    std::string error;
    std::vector<std::string> list;
    std::string markup = kMarkup;
  } cases[] = {
      {R"(<img src="/attach/aaaa.tmp"><a href='http://b.example/f/bbbb.tmp'>b</a><a href="files/cccc.tmp">c</a>)",
       "",
       {"/attach/aaaa.tmp", "http://b.example/f/bbbb.tmp", "/entry/files/cccc.tmp"}},
      {R"(<img src="/attach/aaaa.tmp"><a href="files/cccc.tmp">c</a>)", "파일주소를 찾을수 없습니다.", {}},
      // A page in code page 949 is read as the account's lookup reads it.
      {"<img src=\"/attach/\xBB\xE7\xC1\xF8.jpg\">", "", {"/attach/사진.jpg"}, "<b>1</b>[##_1C|사진.jpg||_##]"},
  };
  for (const auto& c : cases) {
    PostServer blog;
    blog.description = Escaped(std::string("<value>X</value><br>") + c.markup);
    blog.page = c.page;
    Env env;
    std::vector<std::string> list;
    // fromList starts true, so the check below proves the page path cleared it.
    bool fromList = true;
    std::string error;
    TestJob job([&](TestJob& j) { error = j.GetPartAddresses("5", list, fromList); }, AccountOf(blog.server));
    env.Apply(job);
    RunToEnd(job);
    EXPECT_EQ(error, c.error);
    EXPECT_FALSE(fromList);
    EXPECT_EQ(blog.Lines(), (std::vector<std::string>{"POST /api HTTP/1.0", "POST /login HTTP/1.0",
                                                      "GET /entry/5 HTTP/1.0"}));
    if (c.error.empty()) {
      std::vector<std::string> expected;
      // Expected addresses starting with '/' are turned into full server URLs before comparing.
      for (const auto& a : c.list) expected.push_back(a[0] == '/' ? blog.server.Url(a) : a);
      EXPECT_EQ(list, expected);
    }
  }
}

// --- attachment addresses ---

TEST(TransferRequests, ResolveAttachmentUrl) {
  struct Case {
    int status;
    std::string headers;
    bool ok;
    std::string address;  // "" = unchanged; a leading "/" means on the server
  } cases[] = {
      {302, "Location: http://files.example/a.tmp\r\n", true, "http://files.example/a.tmp"},
      {302, "Location: /store/a.tmp\r\n", true, "/store/a.tmp"},
      {200, "Location: store/a.tmp\r\n", true, "/att/store/a.tmp"},
      {302, "Location: file:///etc/passwd\r\n", false, ""},
      {200, "Content-Disposition: attachment; filename=a.tmp\r\n", true, ""},
      {200, "", false, ""},
      {404, "Content-Disposition: attachment\r\n", false, ""},
  };
  for (const auto& c : cases) {
    ScriptedServer server([&](ScriptedServer& s, net::TcpSocket& conn) {
      RawRequest r;
      if (s.ReadRequest(conn, r))
        conn.SendString("HTTP/1.0 " + std::to_string(c.status) + " X\r\n" + c.headers + "Content-Length: 0\r\n\r\n");
    });
    Ttransbase::THTTPSend2 client;
    const std::string start = server.Url("/att/x.tmp");
    std::string address = start;
    EXPECT_EQ(ResolveAttachmentUrl(client, address), c.ok) << c.headers;
    // An empty expected address means the start address, unchanged; a leading '/' means a path on
    // the test server.
    const std::string expected = c.address.empty() ? start : c.address[0] == '/' ? server.Url(c.address) : c.address;
    EXPECT_EQ(address, expected) << c.headers;
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(test::RequestLine(server.Requests()[0]), "HEAD /att/x.tmp HTTP/1.0");
  }
}

}  // namespace
}  // namespace mirvanel
