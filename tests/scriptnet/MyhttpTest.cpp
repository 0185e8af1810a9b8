// myhttp against the test blog: requests and their answers, cookies kept
// across runs, texts that would inject header lines, downloads with the
// block hooks, a failed download that keeps the old file, and Stop.
#include <gtest/gtest.h>

#include <thread>

#include "common/Base64.h"
#include "plugin/javascript/core/Tjob.h"
#include "plugin/javascript/core/Tmyhttp.h"
#include "tests/scriptnet/ScriptRun.h"
#include "tests/support/TestSupport.h"
#include "tools/testblog/TestBlog.h"

using namespace mirvanel;
using namespace std::chrono_literals;
using test::InitScript;
using test::kDone;
using test::kStopped;
using test::Quoted;
using test::ScriptRun;
using testblog::TestBlog;

namespace {

// Runs scripts that use myhttp against a TestBlog on loopback, whose handlers echo the request,
// set a cookie or serve a fixed payload made by Bytes. The fixture keeps one Tmyhttp for every run
// in a test, so cookies and settings from one run remain in the next. Some tests rely on that;
// others reset those values at the start of each script. The tests cover request bodies and
// headers, refusal of texts that would add header lines, download hooks in plain and base64 form,
// and a refused download that leaves the old file. They also cover Stop during a stalled request
// and that nothing is sent outside a run.
std::string Bytes(std::size_t n) {
  std::string b(n, '\0');
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<char>((i * 131) >> 3);
  return b;
}

// myhttp outlives each ScriptRun, which is how cookies carry from one run to the next.
class Myhttp : public ::testing::Test {
protected:
  TestBlog blog;
  test::TempDir dir;
  Tmyhttp myhttp;
  // 3 × 1048576 + 17 = 3145745 bytes, large enough to arrive in more than one block.
  const std::string payload = Bytes(3 * 1024 * 1024 + 17);

  void SetUp() override {
    // Echoes what the request carried, one header a line.
    blog.RegisterHandler("*", "/echo", [](TestBlog&, const testblog::HttpRequest& rq, testblog::HttpResponse& rs) {
      rs.body = rq.method + " " + rq.target + "\n";
      for (const auto& [name, value] : rq.headers) rs.body += name + ": " + value + "\n";
      rs.body += "\n" + rq.body;
    });
    blog.RegisterHandler("GET", "/setcookie", [](TestBlog&, const testblog::HttpRequest&, testblog::HttpResponse& rs) {
      rs.headers.emplace_back("Set-Cookie", "session=abc; Path=/");
      rs.body = "한글 응답";
    });
    blog.RegisterHandler("GET", "/payload", [this](TestBlog&, const testblog::HttpRequest&, testblog::HttpResponse& rs) {
      rs.body = payload;
    });
    // Handlers are registered before Start so the first request already finds them.
    ASSERT_TRUE(blog.Start());
  }

  std::vector<test::OutputLine> Run(const std::string& body, std::function<void(Tjob&)> whileRunning = {}) {
    ScriptRun run;
    // Binds the fixture's shared Tmyhttp into each new engine instead of making a fresh one.
    run.setup.addGlobals = [this](TJSEngine& engine) { return Tmyhttp::Add(engine, myhttp); };
    run.whileRunning = std::move(whileRunning);
    return run.Run(InitScript(body));
  }

  std::vector<std::string> Written(const std::string& body) {
    auto lines = Run(body);
    EXPECT_EQ(lines.back().text, kDone);
    return ScriptRun::Written(lines);
  }
};

TEST_F(Myhttp, CookiesLastAcrossRunsAndAreReplacedByTheScript) {
  auto out = Written("myhttp.get(" + Quoted(blog.Url("/setcookie")) + ");\n"
                     "document.writeln(myhttp.resultcode + '|' + myhttp.response(true) + '|' + myhttp.cookies);\n");
  // The cookies text ends each cookie with CRLF, and the Korean body survives the round trip
  // through response(true).
  EXPECT_EQ(out, (std::vector<std::string>{"200|한글 응답|session=abc\r\n"}));
  // The second run sends the cookie kept from the first run; assigning cookies replaces it
  // outright, so only mine=1 is sent.
  out = Written("myhttp.get(" + Quoted(blog.Url("/echo")) + "); var r = myhttp.response();\n"
                "document.writeln(/Cookie: session=abc/.test(r));\n"
                "myhttp.cookies = 'mine=1'; myhttp.get(" + Quoted(blog.Url("/echo")) + "); r = myhttp.response();\n"
                "document.writeln(/Cookie: mine=1\\n/.test(r) + '|' + myhttp.cookies);\n"
                "document.writeln(/^HTTP\\/1.. 200/.test(myhttp.headers));\n");
  EXPECT_EQ(out, (std::vector<std::string>{"True", "true|mine=1\r\n", "True"}));
}

// The first request must carry the form content type. After clear, the body is the string piece
// followed by the file's contents, in the order they were added.
TEST_F(Myhttp, PostsFormsAndSendsBodiesItWasGiven) {
  test::WriteFile(dir.file("body.txt"), "파일 내용");
  auto out = Written(
      "myhttp.post(" + Quoted(blog.Url("/echo")) + ", 'a=1&b=%ED%95%9C');\n"
      "var r = myhttp.response(); document.writeln(/^POST \\/echo/.test(r) + '|' + "
      "/Content-Type: application\\/x-www-form-urlencoded/.test(r) + '|' + r.split('\\n\\n')[1]);\n"
      "myhttp.clear(); myhttp.mimetype = 'text/plain; charset=utf-8';\n"
      "myhttp.add_documentbystring('첫째 '); myhttp.add_documentbyfile(" + Quoted(dir.file("body.txt")) + ");\n"
      "document.writeln(myhttp.httpmethod('PUT', " + Quoted(blog.Url("/echo?x=1")) + "));\n"
      "r = myhttp.response(); document.writeln(/^PUT \\/echo\\?x=1/.test(r) + '|' + r.split('\\n\\n')[1]);\n");
  EXPECT_EQ(out, (std::vector<std::string>{"true|true|a=1&b=%ED%95%9C", "True", "true|첫째 파일 내용"}));
}

TEST_F(Myhttp, TextsThatWouldAddHeaderLinesAreRefused) {
  const std::string echo = Quoted(blog.Url("/echo"));
  struct Case {
    std::string statement;
  } cases[] = {
      {"myhttp.cookies = 'a=1\\r\\nX-Evil: 1';"},
      {"myhttp.cookies = 'a=1\\nX-Evil: 1';"},
      {"myhttp.useragent = 'agent\\rX-Evil: 1';"},
      {"myhttp.useragent = 'agent\\u0000X-Evil: 1';"},
      {"myhttp.mimetype = 'text/plain\\r\\nX-Evil: 1'; myhttp.add_documentbystring('b');"},
      {"document.writeln(myhttp.httpmethod('GET /echo HTTP/1.0\\r\\nX-Evil: 1\\r\\n\\r\\nGET', " + echo + "));"},
      {"document.writeln(myhttp.httpmethod('G(T', " + echo + "));"},
      {"document.writeln(myhttp.httpmethod('', " + echo + "));"},
      {"myhttp.get(" + Quoted(blog.Url("/echo HTTP/1.0\r\nX-Evil: 1\r\n")) + ");"},
  };
  // All cases share one myhttp, so each script first resets the user agent and cookies before
  // trying its statement.
  for (const Case& c : cases) {
    auto out = Written("myhttp.clear(); myhttp.useragent = 'agent'; myhttp.cookies = '';\n" + c.statement +
                       "\nmyhttp.httpmethod('POST', " + echo + "); var r = myhttp.response();\n"
                       "document.writeln(/X-Evil/.test(r) + '|' + myhttp.useragent + '|' + myhttp.cookies);\n");
    // Only cases that write httpmethod's result produce two lines, and that first line must be
    // False; every case must end with the refused value left out and no X-Evil header sent.
    ASSERT_FALSE(out.empty()) << c.statement;
    EXPECT_EQ(out.back(), "false|agent|") << c.statement;
    if (out.size() > 1) {
      EXPECT_EQ(out.front(), "False") << c.statement;
    }
  }
}

TEST_F(Myhttp, GetFileHandsEveryBlockToTheHook) {
  std::uint64_t sum = 0;
  // The byte sum computed here must equal the sum of char codes in the script, which holds only if
  // each byte reaches the hook as one char of code 0 to 255.
  for (unsigned char c : payload) sum += c;
  auto out = Written(
      "var blocks = 0, total = 0, sum = 0;\n"
      "myhttp.SockOnWriteBuffer = function(data, length) {\n"
      "  blocks++; total += length; if (data.length != length) throw 'length';\n"
      "  for (var i = 0; i < data.length; i++) sum += data.charCodeAt(i);\n"
      "  return 0; };\n"
      "document.writeln(myhttp.getfile(" + Quoted(blog.Url("/payload")) + ", " + Quoted(dir.file("a.bin")) + "));\n"
      "document.writeln(myhttp.resultcode + '|' + total + '|' + sum + '|' + (blocks > 1));\n");
  EXPECT_EQ(out, (std::vector<std::string>{"True", "200|" + std::to_string(payload.size()) + "|" +
                                                       std::to_string(sum) + "|true"}));
  // With the hook returning 0 the whole payload is still written to the file.
  EXPECT_EQ(test::ReadFile(dir.file("a.bin")), payload);

  out = Written(
      "var ok = true, total = 0;\n"
      "myhttp.SockOnWriteBuffer64 = function(data, length) {\n"
      "  total += length; ok = ok && data.length == 4 * Math.ceil(length / 3); };\n"
      "myhttp.getfile(" + Quoted(blog.Url("/payload")) + ", " + Quoted(dir.file("b.bin")) + ");\n"
      "document.writeln(ok + '|' + total);\n");
  EXPECT_EQ(out, (std::vector<std::string>{"true|" + std::to_string(payload.size())}));
  EXPECT_EQ(test::ReadFile(dir.file("b.bin")), payload);
}

// A hook returning 1 on the first block must stop the download there.
TEST_F(Myhttp, HookReturningOneEndsTheDownload) {
  auto out = Written(
      "var blocks = 0, first = 0;\n"
      "myhttp.SockOnWriteBuffer = function(data, length) { if (!blocks++) first = length; return 1; };\n"
      "myhttp.getfile(" + Quoted(blog.Url("/payload")) + ", " + Quoted(dir.file("a.bin")) + ");\n"
      "document.writeln(blocks + '|' + first);\n");
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].substr(0, 2), "1|");
  std::string file = test::ReadFile(dir.file("a.bin"));
  // The file holds exactly the first block: its size equals the length the hook saw, and its bytes
  // are the payload's prefix.
  EXPECT_EQ(std::to_string(file.size()), out[0].substr(2));
  EXPECT_EQ(file, payload.substr(0, file.size()));
  EXPECT_LT(file.size(), payload.size());
}

TEST_F(Myhttp, FailedGetFileKeepsTheOldFile) {
  test::WriteFile(dir.file("old.bin"), "old bytes");
  net::TcpSocket closed;
  // Listening and then closing gives a port on which nothing accepts, so the connection is
  // refused.
  ASSERT_TRUE(closed.Listen("127.0.0.1", "0"));
  const std::string refused = "http://127.0.0.1:" + std::to_string(closed.LocalPort()) + "/x";
  closed.Close();
  auto out = Written("document.writeln(myhttp.getfile(" + Quoted(refused) + ", " + Quoted(dir.file("old.bin")) +
                     ") + '|' + myhttp.resultcode);\n"
                     "document.writeln(myhttp.getfile('', 'x') + '|' + myhttp.get(''));\n");
  // Against the refused port the script reads true and resultcode 500. Empty URLs make both
  // getfile and get return false.
  EXPECT_EQ(out, (std::vector<std::string>{"true|500", "false|false"}));
  EXPECT_EQ(test::ReadFile(dir.file("old.bin")), "old bytes");
}

TEST_F(Myhttp, StopEndsAStalledRequestAndTheNextRunWorks) {
  // The blog holds the next request without answering until the faults are cleared.
  blog.StallNext();
  std::chrono::steady_clock::time_point stoppedAt;
  auto lines = Run("myhttp.get(" + Quoted(blog.Url("/echo")) + "); document.writeln('after');", [&](Tjob& job) {
    // The blog logs a stalled request once it holds it: stop only then.
    for (int i = 0; i < 3000 && blog.Log().empty(); ++i) std::this_thread::sleep_for(10ms);
    ASSERT_EQ(blog.Log().size(), 1u);
    stoppedAt = std::chrono::steady_clock::now();
    job.Stop();
    EXPECT_TRUE(job.waitFinished(1s));
  });
  EXPECT_LT(std::chrono::steady_clock::now() - stoppedAt, 1s);
  EXPECT_EQ(lines.back().text, kStopped);
  // Clearing the faults lets the same myhttp make a normal request in a new run after the stop.
  blog.ClearFaults();
  auto out = Written("myhttp.get(" + Quoted(blog.Url("/echo")) + "); document.writeln(myhttp.resultcode);");
  EXPECT_EQ(out, std::vector<std::string>{"200"});
}

// Outside a ScriptRun, get must not reach the blog at all, so the log stays empty.
TEST_F(Myhttp, DoesNothingOutsideARun) {
  TJSEngine engine;
  ASSERT_TRUE(engine.ok());
  ASSERT_TRUE(Tmyhttp::Add(engine, myhttp));
  blog.ClearFaults();
  EXPECT_TRUE(engine.Evaluate("var r = [myhttp.get('" + blog.Url("/echo") + "'), myhttp.resultcode];"));
  EXPECT_TRUE(blog.Log().empty());
}

}  // namespace
