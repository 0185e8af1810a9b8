// The demo blog keeps what was stored across a restart, on whatever port it gets next.
#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"
#include "tools/testblog/BlogStateFile.h"
#include "tools/testblog/TestBlog.h"

namespace mirvanel::testblog {
namespace {

TEST(BlogStateFile, PostsCategoriesAndMediaSurviveARestartOnAnotherPort) {
  // The temporary folder holds both the media and blog.xml, so the second blog below finds the
  // stored bytes and the state file where the first left them.
  test::TempDir dir;
  TestBlog::Options options;
  options.mediaFolder = dir.path();
  std::string oldUrl;
  {
    // This blog lives only in the enclosing block and is destroyed before the second one starts,
    // which is the restart the test checks.
    TestBlog blog(options);
    ASSERT_TRUE(blog.Start());
    oldUrl = blog.Url("/");
    blog.WithState([&](BlogState& s) {
      s.AddCategory("문서");
      Category& child = s.AddCategory("하위 & <폴더>");
      child.parent = "1";
      // The length 8 keeps all eight bytes, the first of them a NUL; without it the constructor
      // would stop at that NUL and give an empty string.
      MediaObject& m = blog.StoreMedia(s, "part 1.bin", std::string("\0\1\2bytes", 8));
      Post p;
      p.id = std::to_string(s.nextPostId);
      p.blogId = "1";
      p.title = "파일.zip";
      p.description = "<a href=\"" + m.url + "\">part</a>";
      p.categories = {"하위 & <폴더>"};
      p.publish = true;
      p.comments.push_back(Comment{"7", "손님", "고마워요"});
      s.posts[s.nextPostId++] = p;
      // A failing ASSERT here returns only from the lambda, not from the whole test.
      ASSERT_TRUE(SaveBlogState(s, oldUrl, dir.file("blog.xml")));
    });
  }
  TestBlog again(options);
  ASSERT_TRUE(again.Start());
  const std::string newUrl = "http://127.0.0.1:1/";  // any other address
  again.WithState([&](BlogState& s) {
    // Loading with a URL other than the one saved lets the test see media addresses moved onto
    // newUrl.
    ASSERT_TRUE(LoadBlogState(s, newUrl, dir.file("blog.xml")));
    ASSERT_EQ(s.categories.size(), 2u);
    EXPECT_EQ(s.categories[1].name, "하위 & <폴더>");
    EXPECT_EQ(s.categories[1].parent, "1");
    EXPECT_EQ(s.nextCategoryId, 3);
    ASSERT_EQ(s.posts.size(), 1u);
    const Post& p = s.posts.begin()->second;
    EXPECT_EQ(p.title, "파일.zip");
    EXPECT_EQ(p.categories, std::vector<std::string>{"하위 & <폴더>"});
    EXPECT_TRUE(p.publish);
    ASSERT_EQ(p.comments.size(), 1u);
    EXPECT_EQ(p.comments[0].content, "고마워요");
    ASSERT_EQ(s.media.size(), 1u);
    const MediaObject& m = s.media.begin()->second;
    // rfind at position 0 can match only at the start, so this checks that the URL begins with
    // newUrl.
    EXPECT_EQ(m.url.rfind(newUrl, 0), 0u) << m.url;
    EXPECT_NE(p.description.find(m.url), std::string::npos) << "the post's link follows the blog";
    EXPECT_EQ(test::ReadFile(m.file), std::string("\0\1\2bytes", 8));
    EXPECT_EQ(s.nextPostId, 2);
    EXPECT_EQ(s.nextMediaId, 2);
  });
}

TEST(BlogStateFile, MissingFileIsAFreshBlogAndAForeignOneIsRefusedUntouched) {
  test::TempDir dir;
  BlogState state;
  state.AddCategory("처음");
  // A file that does not exist counts as success and leaves the category already there alone.
  EXPECT_TRUE(LoadBlogState(state, "http://x/", dir.file("none.xml")));
  EXPECT_EQ(state.categories.size(), 1u);
  // The inputs are text that is not XML, a call with no params, and a counter whose value is not a
  // number.
  for (const char* bytes : {"not xml", "<methodCall><methodName>x</methodName></methodCall>",
                            "<methodCall><methodName>x</methodName><params><param><value><struct><member><name>"
                            "nextPostId</name><value>many</value></member></struct></value></param></params>"
                            "</methodCall>"}) {
    test::WriteFile(dir.file("bad.xml"), bytes);
    EXPECT_FALSE(LoadBlogState(state, "http://x/", dir.file("bad.xml"))) << bytes;
    EXPECT_EQ(state.categories.size(), 1u);
    // A refused file stays on disk byte for byte.
    EXPECT_EQ(test::ReadFile(dir.file("bad.xml")), bytes);
  }
}

}  // namespace
}  // namespace mirvanel::testblog
