/*
 * Tests the blog export reader, which walks an export document and hands each post to a callback
 * in document order. ReadAll gathers every post the reader yields. The tests then check that a
 * post takes only its own fields, and that a cut, non-XML or missing file fails with an error
 * text. They also check that a callback returning false stops the reading, and that a declared
 * external entity does not bring a local file's text into a post. Each test first writes its own
 * file into a temporary folder.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/TBlogExport.h"
#include "tests/support/TestSupport.h"

using namespace mirvanel;

namespace {

// The layout of a real blog export: settings and top-level categories first,
// then posts with comments and attachments inside them.
const char* kExport = R"(<?xml version="1.0" encoding="utf-8"?>
<blog type="tattertools/1.1" migrational="false">
  <setting><name>blog</name><title>My blog</title></setting>
  <category><name>음악</name><priority>1</priority>
    <category><name>sub</name><priority>1</priority></category>
  </category>
  <post slogan="a" format="1.1">
    <id>12</id>
    <visibility>public</visibility>
    <title>song.mp3</title>
    <content>&lt;value&gt;ABC&lt;/value&gt;&amp;lt;br&gt;</content>
    <published>1700000000</published>
    <category>음악</category>
    <comment><id>99</id><content>nice</content><published>1</published></comment>
    <attachment mime="image/jpeg" size="10"><name>a.tmp</name><content>QUJD</content></attachment>
  </post>
  <post><id>13</id><content><![CDATA[<value>DEF</value>]]></content><published>soon</published></post>
  <post/>
</blog>
)";

// ok receives Read's result and error its message; the callback always returns true, so reading
// only stops at the end of the document or on a failure.
std::vector<TBlogExportPost> ReadAll(const std::string& path, bool& ok, std::string& error) {
  std::vector<TBlogExportPost> posts;
  ok = TBlogExport::Read(path, [&](const TBlogExportPost& p) {
    posts.push_back(p);
    return true;
  }, error);
  return posts;
}

}  // namespace

TEST(BlogExport, TakesOnlyThePostsOwnFields) {
  test::TempDir tmp;
  test::WriteFile(tmp.file("export.xml"), kExport);
  bool ok = false;
  std::string error;
  auto posts = ReadAll(tmp.file("export.xml"), ok, error);
  ASSERT_TRUE(ok) << error;
  // Three post elements give two posts, because the empty post element at the end yields none.
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts[0].id, "12");
  // Entities are decoded once: "&amp;lt;" stays "&lt;".
  EXPECT_EQ(posts[0].content, "<value>ABC</value>&lt;br>");
  // published comes from the post's own element, not from the nested comment's published of 1.
  EXPECT_EQ(posts[0].published, 1700000000);
  // The nested comment and attachment carry their own fields, but only the post's category text is
  // kept.
  EXPECT_EQ(posts[0].category, "음악");
  EXPECT_EQ(posts[1].id, "13");
  // A CDATA section is taken as it stands, so its markup arrives without any entity decoding.
  EXPECT_EQ(posts[1].content, "<value>DEF</value>");
  // A published text that is not a number gives 0, and a post with no category element gives an
  // empty string.
  EXPECT_EQ(posts[1].published, 0);
  EXPECT_EQ(posts[1].category, "");
}

TEST(BlogExport, IncompleteOrMissingFileIsAFailure) {
  test::TempDir tmp;
  std::string full = kExport;
  // The cut file ends just before the second post, so the blog element is never closed and the
  // document is incomplete.
  test::WriteFile(tmp.file("cut.xml"), full.substr(0, full.find("<post><id>13")));
  test::WriteFile(tmp.file("html.xml"), "<html><body>Login required</body>");
  for (const char* name : {"cut.xml", "html.xml", "missing.xml"}) {
    bool ok = true;
    std::string error;
    ReadAll(tmp.file(name), ok, error);
    EXPECT_FALSE(ok) << name;
    EXPECT_FALSE(error.empty()) << name;
  }
  bool ok = true;
  std::string error;
  ReadAll(tmp.file("missing.xml"), ok, error);
  // For a missing file the error is the full path followed by a fixed message.
  EXPECT_EQ(error, tmp.file("missing.xml") + " 파일을 열 수 없습니다.");
  ReadAll(tmp.file("cut.xml"), ok, error);
  // rfind(prefix, 0) == 0 only checks that the error starts with the parse-failure message, so
  // more detail may follow it.
  EXPECT_EQ(error.rfind("블로그 백업 파일이 온전한 XML 문서가 아닙니다.", 0), 0u) << error;
}

TEST(BlogExport, HandlerCanStopTheReading) {
  test::TempDir tmp;
  test::WriteFile(tmp.file("export.xml"), kExport);
  int seen = 0;
  std::string error = "x";
  // The callback answers false on the first post (++seen < 1 is 1 < 1), so Read stops after one
  // post and returns false, and error is cleared from "x" to empty because stopping is not a
  // failure.
  bool ok = TBlogExport::Read(tmp.file("export.xml"), [&](const TBlogExportPost&) { return ++seen < 1; }, error);
  EXPECT_FALSE(ok);
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(error, "");
}

TEST(BlogExport, NoExternalEntitiesAreLoaded) {
  test::TempDir tmp;
  test::WriteFile(tmp.file("secret.txt"), "SECRET");
  test::WriteFile(tmp.file("evil.xml"),
                  "<?xml version=\"1.0\"?><!DOCTYPE blog [<!ENTITY x SYSTEM \"file://" + tmp.file("secret.txt") +
                      "\">]><blog><post><id>1</id><content>&x;</content></post></blog>");
  bool ok = false;
  std::string error;
  auto posts = ReadAll(tmp.file("evil.xml"), ok, error);
  // The check holds whether the reader rejects the document or yields the post: no yielded content
  // may hold the other file's text.
  for (const auto& p : posts) EXPECT_EQ(p.content.find("SECRET"), std::string::npos);
}
