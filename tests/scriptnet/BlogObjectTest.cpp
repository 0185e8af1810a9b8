// The script's blog object against the test blog through the host's real
// blog service: posts written, read, edited and deleted, categories, media
// uploads from files and addresses, pictures rewritten into attachments,
// faults, long posts, Stop, and a run without a blog service.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <thread>

#include "common/ComPtr.h"
#include "common/RecordText.h"
#include "engine/Tblogapi.h"
#include "plugin/javascript/core/Tjob.h"
#include "tests/scriptnet/FakeScriptHost.h"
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

// A tiny PNG header is all the picture reader needs.
std::string PngBytes() {
  // The length 29 is given explicitly because the literal contains zero bytes, which would
  // otherwise end the string early; 100 filler bytes follow.
  std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x20\0\0\0\x10\x08\x02\0\0\0", 29);
  return png + std::string(100, 'x');
}

// Lists the entries of a folder, leaving out "." and ".."; a folder that cannot be opened yields
// an empty list. The tests use it to check that the temporary folder is left empty.
std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
    closedir(d);
  }
  return names;
}

// Each test gets its own started test blog, a folder for files the scripts read, a temporary
// folder handed to the run, and a fake host that makes blog services.
class BlogObject : public ::testing::Test {
protected:
  TestBlog blog;
  test::TempDir files;
  test::TempDir temp;
  test::FakeScriptHost host;
  // Identifier of the category that SetUp creates in the blog; scripts pass it to
  // setpostcategories.
  std::string categoryId;

  void SetUp() override {
    // Serves everything under /pic/ as PNG bytes, except /pic/missing.png, which answers 404 so
    // the tests can cover a picture that cannot be fetched.
    blog.RegisterHandler("GET", "/pic/", [](TestBlog&, const testblog::HttpRequest& rq, testblog::HttpResponse& rs) {
      if (rq.path == "/pic/missing.png") {
        rs.status = 404;
        rs.reason = "Not Found";
        return;
      }
      rs.headers.emplace_back("Content-Type", "image/png");
      rs.body = PngBytes();
    });
    // ASSERT in SetUp ends the test before any script runs if the blog cannot start.
    ASSERT_TRUE(blog.Start());
    blog.WithState([&](testblog::BlogState& s) { categoryId = s.AddCategory("음악").id; });
    TtransAccount account{blog.Url("/login"), "1", blog.Url("/"), blog.options().user, blog.options().password};
    // The lambda holds its own copy of the account, so each call builds a new service from the
    // same settings.
    host.makeBlog = [account] { return static_cast<IBlogAPIPlugin_V1*>(Tblogapi::Create(account)); };
    host.apiUrl = blog.Url("/");
  }

  // Runs the script body, wrapped by InitScript, on the fixture's host and temporary folder.
  // whileRunning, if given, gets the running job, which lets a test stop it.
  std::vector<test::OutputLine> Run(const std::string& body, std::function<void(Tjob&)> whileRunning = {}) {
    ScriptRun run;
    run.host = &host;
    run.tempFolder = temp.path();
    run.whileRunning = std::move(whileRunning);
    return run.Run(InitScript(body));
  }

  // Expects the run to end with the done marker and returns only the lines the script wrote.
  std::vector<std::string> Written(const std::string& body) {
    auto lines = Run(body);
    EXPECT_EQ(lines.back().text, kDone);
    return ScriptRun::Written(lines);
  }

  // Expects exactly one stored post; with none it returns a default-constructed Post, so later
  // field checks fail instead of crashing.
  testblog::Post OnlyPost() {
    testblog::Post post;
    blog.WithState([&](testblog::BlogState& s) {
      EXPECT_EQ(s.posts.size(), 1u);
      if (!s.posts.empty()) post = s.posts.begin()->second;
    });
    return post;
  }

  // Finds the stored media whose address equals url and reads its file; returns empty when none
  // matches.
  std::string MediaBytes(const std::string& url) {
    std::string bytes;
    blog.WithState([&](testblog::BlogState& s) {
      for (auto& [id, m] : s.media)
        if (m.url == url) bytes = test::ReadFile(m.file);
    });
    return bytes;
  }
};

TEST_F(BlogObject, WritesReadsEditsUploadsAndDeletesAPost) {
  std::string local(70000, '\0');
  // Multiplying by 7, which has no common factor with 256, makes every 256 consecutive bytes cover
  // all byte values, zero included, so any byte lost or changed in the upload shows.
  for (std::size_t i = 0; i < local.size(); ++i) local[i] = static_cast<char>(i * 7);
  test::WriteFile(files.file("자료.bin"), local);
  auto out = Written(
      "blog.setpostvalue('TITLE', '첫 글');\n"
      "blog.setpostvalue('description', '한글 본문 <b>굵게</b>');\n"
      "blog.setpostvalue('publish', '1');\n"
      "blog.newpost(false);\n"
      "document.writeln('new:' + blog.lastfaultstring);\n"
      "blog.getpostvalue('postid'); var id = blog.result;\n"
      "blog.setpostcategories(id, '음악', " + Quoted(categoryId) + ");\n"
      "blog.clearpostvalue();\n"
      "blog.getpost(id);\n"
      "blog.getpostvalue('title'); document.writeln(blog.result);\n"
      "blog.getpostvalue('Description'); document.writeln(blog.result);\n"
      "blog.getpostvalue('publish'); document.writeln(blog.result);\n"
      "blog.getrecentposts(5); document.writeln(blog.recentpostscount);\n"
      "blog.getrecentpostsitem(0); blog.getpostvalue('categories'); document.writeln(blog.result);\n"
      "blog.setpostvalue('description', '고친 본문'); blog.editpost();\n"
      "document.writeln('edit:' + blog.lastfaultstring);\n"
      "blog.getcategorylist(); document.writeln(blog.categorylistcount);\n"
      "blog.getcategorylistitem(1); blog.getcategorytvalue('name'); document.writeln(blog.result);\n"
      "blog.newmediaobject('', " + Quoted(files.file("자료.bin")) + "); document.writeln(blog.result);\n"
      "blog.newmediaobject(' 그림.png ', " + Quoted(blog.Url("/pic/a.png")) + "); document.writeln(blog.result);\n"
      "document.writeln(blog.logined);\n");
  // Twelve writeln calls in the script, one line each, in script order.
  ASSERT_EQ(out.size(), 12u);
  EXPECT_EQ(out[0], "new:");
  EXPECT_EQ(out[1], "첫 글");
  EXPECT_EQ(out[2], "한글 본문 <b>굵게</b>");
  EXPECT_EQ(out[3], "1");
  // recentpostscount: the one post just written.
  EXPECT_EQ(out[4], "1");
  EXPECT_EQ(out[5], "음악");
  EXPECT_EQ(out[6], "edit:");
  EXPECT_EQ(out[7], "2");  // the service counts the root as well
  EXPECT_EQ(out[8], "음악");
  // The returned address carries the uploaded file name percent-encoded, the dot included.
  EXPECT_NE(out[9].find("/%EC%9E%90%EB%A3%8C%2Ebin"), std::string::npos) << out[9];
  EXPECT_EQ(MediaBytes(out[9]), local);
  EXPECT_NE(out[10].find("/%EA%B7%B8%EB%A6%BC%2Epng"), std::string::npos) << out[10];
  EXPECT_EQ(MediaBytes(out[10]), PngBytes());
  EXPECT_EQ(out[11], "1");
  testblog::Post post = OnlyPost();
  EXPECT_EQ(post.description, "고친 본문");
  EXPECT_EQ(post.categories, std::vector<std::string>{"음악"});
  EXPECT_TRUE(post.publish);
  // Fetching a picture from an address leaves no file behind in the temporary folder.
  EXPECT_TRUE(FilesIn(temp.path()).empty());

  out = Written("blog.deletepost(" + Quoted(post.id) + "); document.writeln('delete:' + blog.lastfaultstring);");
  EXPECT_EQ(out, std::vector<std::string>{"delete:"});
  blog.WithState([&](testblog::BlogState& s) { EXPECT_TRUE(s.posts.empty()); });
}

TEST_F(BlogObject, NewPostTurnsFetchedPicturesIntoAttachmentsAndDropsTheRest) {
  // Four pictures: an absolute fetchable one, a relative one, a missing one and an unclosed tag.
  // Only the first may become an attachment; the relative and missing ones are removed with their
  // tags, and the unclosed tag stays as text.
  std::string description = "앞 <img src=\"" + blog.Url("/pic/a.png?x=1&amp;y=2") + "\" width=3> 가운데 " +
                            "<IMG SRC='rel/b.png' alt=x> 다음 <img src=" + blog.Url("/pic/missing.png") +
                            " > 끝 <img src='broken";
  auto out = Written("blog.setpostvalue('title', 't'); blog.setpostvalue('description', " + Quoted(description) +
                     ");\nblog.newpost(true); document.writeln('new:' + blog.lastfaultstring);");
  EXPECT_EQ(out, std::vector<std::string>{"new:"});
  testblog::Post post = OnlyPost();
  std::smatch m;
  // The surviving spaces around the removed tags give the double spaces. The captured 12 letters
  // are the attachment's generated name, checked against the only stored media.
  ASSERT_TRUE(std::regex_match(post.description, m, std::regex("앞 \\[##_1C\\|([a-y]{12})%2Epng\\|\\|_##\\] 가운데  "
                                                               "다음  끝 <img src='broken")))
      << post.description;
  blog.WithState([&](testblog::BlogState& s) {
    ASSERT_EQ(s.media.size(), 1u);
    EXPECT_EQ(s.media.begin()->second.name, m[1].str() + ".png");
  });
  EXPECT_TRUE(FilesIn(temp.path()).empty());
}

TEST_F(BlogObject, FaultsReachTheScript) {
  const std::string missing = Quoted(blog.Url("/pic/missing.png"));
  struct Case {
    // A non-zero code makes the blog fail its next request with this code and text.
    int faultCode;  // 0: no fault asked for
    std::string faultText;
    std::string statements;
    std::string expected;  // lastfaultcode|lastfaultstring (result| for the last row)
  } cases[] = {
      {42, "글을 쓸 수 없습니다", "blog.setpostvalue('title', 't'); blog.newpost(false);", "42|글을 쓸 수 없습니다"},
      {7, "", "blog.getpost('1');", "7|결과값이 없습니다."},
      {0, "", "blog.getrecentposts(3); blog.getrecentpostsitem(9);", "|결과값이 없습니다."},
      {0, "", "blog.getcategorylist();", "|"},
      {0, "", "blog.newmediaobject('x', 'ftp://host/a');", "|지원되지 않는 파일위치"},
      // A picture that cannot be fetched leaves the fault texts as they were.
      {0, "", "blog.newmediaobject('x', 'ftp://host/a'); blog.newmediaobject('x', " + missing +
                  "); document.writeln(blog.result + '|' + blog.lastfaultstring);",
       "|지원되지 않는 파일위치"},
  };
  for (const Case& c : cases) {
    // Clears faults, so an injected fault that a case did not use cannot carry over to the next
    // case.
    blog.ClearFaults();
    if (c.faultCode) blog.FaultNext(c.faultCode, c.faultText);
    auto out = Written(c.statements + "\ndocument.writeln(blog.lastfaultcode + '|' + blog.lastfaultstring);");
    ASSERT_FALSE(out.empty()) << c.statements;
    EXPECT_EQ(out.front(), c.expected) << c.statements;
  }
}

TEST_F(BlogObject, LongPostSurvivesReadAndEdit) {
  std::string body;
  // Grows the body past 300000 bytes, much larger than the 1000-byte buffersize the script sets.
  for (int i = 0; body.size() < 300000; ++i) body += "줄 " + std::to_string(i) + "<br>";
  blog.WithState([&](testblog::BlogState& s) {
    testblog::Post p;
    p.id = "1";
    p.blogId = "1";
    p.title = "긴 글";
    p.description = body;
    s.posts[1] = p;
    s.nextPostId = 2;
  });
  std::size_t characters = 0;
  // Counts UTF-8 lead bytes, i.e. bytes not of the form 10xxxxxx, which gives the character count.
  // Every character here is one UTF-16 unit, so it equals the script's string length.
  for (unsigned char c : body) characters += (c & 0xC0) != 0x80;
  auto out = Written(
      "blog.buffersize = 1000;\n"
      "blog.getpost('1'); blog.editpost(); document.writeln(blog.lastfaultstring + '|' + blog.buffersize);\n"
      "blog.getrecentposts(1); blog.getrecentpostsitem(0); blog.getpostvalue('description');\n"
      "document.writeln(blog.result.length);\n");
  // Reading and editing keep the long post whole, and the script's buffersize stays 1000.
  EXPECT_EQ(out, (std::vector<std::string>{"|1000", std::to_string(characters)}));
  EXPECT_EQ(OnlyPost().description, body);
}

TEST_F(BlogObject, FetchedFilesStayInTheTemporaryFolder) {
  const std::string pic = Quoted(blog.Url("/pic/a.png"));
  struct Case {
    std::string name;      // as the script gives it
    std::string uploaded;  // the name the blog receives
  } cases[] = {{"../../밖.png", "../../밖.png"}, {"..", ".."}, {" a/b/c.png ", "a/b/c.png"}, {"", "a.png"}};
  for (const Case& c : cases) {
    auto out = Written("blog.newmediaobject(" + Quoted(c.name) + ", " + pic + "); document.writeln(blog.result);");
    ASSERT_EQ(out.size(), 1u) << c.name;
    EXPECT_EQ(MediaBytes(out[0]), PngBytes()) << c.name;
    blog.WithState([&](testblog::BlogState& s) { EXPECT_EQ(s.media.rbegin()->second.name, c.uploaded); });
    EXPECT_TRUE(FilesIn(temp.path()).empty()) << c.name;
  }
  // No file may appear two levels above the temporary folder, where "../../밖.png" would point if
  // the name were used as a path.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(temp.path()).parent_path().parent_path() / "밖.png"));
}

TEST_F(BlogObject, FieldsFollowTheRecordsLimits) {
  // Array(n).join(c) yields n - 1 copies, so the fields receive 599 title characters, 299 id
  // characters and 599 keyword characters.
  auto out = Written(
      "blog.buffersize = -1; document.writeln(blog.buffersize);\n"
      "blog.setpostvalue('TITLE', new Array(600).join('가'));\n"
      "blog.getpostvalue('title'); document.writeln(blog.result.length);\n"
      "blog.setpostvalue('postid', new Array(300).join('x'));\n"
      "blog.getpostvalue('postid'); document.writeln(blog.result.length);\n"
      "blog.setpostvalue('mt_keywords', new Array(600).join('k'));\n"
      "blog.getpostvalue('MT_KEYWORDS'); document.writeln(blog.result.length);\n"
      "blog.setpostvalue('publish', 'yes'); blog.getpostvalue('publish'); document.writeln(blog.result);\n"
      "blog.setpostvalue('mt_allow_pings', ' 12 '); blog.getpostvalue('mt_allow_pings'); document.writeln(blog.result);\n"
      "blog.getpostvalue('title'); blog.getpostvalue('nosuch'); document.writeln('[' + blog.result + ']');\n"
      "blog.setpostvalue('nosuch', 'v'); blog.clearpostvalue(); blog.getpostvalue('title');\n"
      "document.writeln('[' + blog.result + ']');\n");
  // 500 bytes hold 166 three-byte characters.
  EXPECT_EQ(out, (std::vector<std::string>{"100000", "166", "100", "501", "0", "12", "[]", "[]"}));
}

TEST_F(BlogObject, WithoutABlogServiceEveryCallFailsPlainly) {
  // No service factory and a blank address: every blog call must fail with the no-result text, an
  // empty code and result, and zero counts.
  host.makeBlog = nullptr;
  host.apiUrl = " ";
  auto out = Written(
      "blog.setpostvalue('title', 't'); blog.newpost(true); document.writeln(blog.lastfaultstring);\n"
      "blog.getpost('1'); blog.getcategorylist(); blog.getrecentpostsitem(0);\n"
      "blog.newmediaobject('', " + Quoted(blog.Url("/pic/a.png")) + ");\n"
      "document.writeln(blog.lastfaultcode + '|' + blog.lastfaultstring + '|' + blog.result);\n"
      "document.writeln(blog.categorylistcount + ',' + blog.recentpostscount + ',' + blog.logined);\n");
  EXPECT_EQ(out, (std::vector<std::string>{"결과값이 없습니다.", "|결과값이 없습니다.|", "0,0,0"}));
}

TEST_F(BlogObject, StopEndsALargeUploadAtOnce) {
  const std::string big = files.file("big.bin");
  test::WriteFile(big, "");
  // Extends the empty file to 64 << 20 bytes (64 MiB) without writing data.
  ASSERT_EQ(truncate(big.c_str(), 64 << 20), 0);
  // The blog takes the body slowly (the upload would need about 40 s), so
  // the stop always meets the upload under way.
  blog.SetBodyReadRate(2 << 20);
  std::chrono::steady_clock::time_point stoppedAt;
  auto lines = Run("blog.newmediaobject('big.bin', " + Quoted(big) + ");", [&](Tjob& job) {
    // Waits until the blog has received 256 KiB of the body (up to 30000 ms), then stops the job
    // and expects it to finish within a second.
    ASSERT_TRUE(blog.WaitBodyBytes(256 << 10, 30000));
    stoppedAt = std::chrono::steady_clock::now();
    job.Stop();
    EXPECT_TRUE(job.waitFinished(1s));
  });
  EXPECT_LT(std::chrono::steady_clock::now() - stoppedAt, 1s);
  EXPECT_EQ(lines.back().text, kStopped);
  // A stopped upload must leave no media stored in the blog.
  blog.WithState([&](testblog::BlogState& s) { EXPECT_TRUE(s.media.empty()); });
}

}  // namespace
