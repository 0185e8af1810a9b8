// Include lines: how names resolve, how the expanded text maps back to the
// files, and where expansion refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/TextCodec.h"
#include "plugin/javascript/core/IncludeMap.h"
#include "tests/support/TestSupport.h"

using namespace mirvanel;
using mirvanel::test::TempDir;
using mirvanel::test::WriteFile;

namespace {

// Collects every line the map posts as a (type, text) pair, in posting order. The callback from fn
// captures this, so a Posted must outlive each expand call that uses it.
struct Posted {
  std::vector<std::pair<int, std::string>> lines;
  IncludeMap::PostLine fn() {
    return [this](int type, const std::string& text) { lines.emplace_back(type, text); };
  }
};

// Names resolve against the script's folder, with backslashes taken as slashes. For example,
// folder "/s/js/deep" with "..\..\a.js" climbs two levels to "/s/a.js". A drive-letter name gives
// no path, and an empty folder resolves only absolute names.
TEST(IncludeMap, ResolvesNames) {
  struct Case {
    const char* folder;
    const char* name;
    std::optional<std::string> path;
  } cases[] = {
      {"/s/js", "a.js", "/s/js/a.js"},
      {"/s/js/", "a.js", "/s/js/a.js"},
      {"/s/js", "sub\\a.js", "/s/js/sub/a.js"},
      {"/s/js", "sub/a.js", "/s/js/sub/a.js"},
      {"/s/js", ".\\a.js", "/s/js/a.js"},
      {"/s/js", "./a.js", "/s/js/a.js"},
      {"/s/js", "\\a.js", "/s/js/a.js"},  // a leading backslash stays inside the folder
      {"/s/js", "/abs/a.js", "/abs/a.js"},
      {"/s/js/deep", "..\\a.js", "/s/js/a.js"},
      {"/s/js/deep", "..\\..\\a.js", "/s/a.js"},
      {"/s/js/deep", "../../lib/a.js", "/s/lib/a.js"},
      {"/s", "../../../a.js", "/a.js"},  // climbing stops at the root
      {"/s/js", "C:\\js\\a.js", std::nullopt},
      {"", "a.js", std::nullopt},  // an unsaved script has no folder
      {"", "/abs/a.js", "/abs/a.js"},
  };
  // Both sides are optionals, so a case expecting nullopt passes only when Resolve also gives no
  // path.
  for (const auto& c : cases) EXPECT_EQ(IncludeMap::Resolve(c.folder, c.name), c.path) << c.folder << " " << c.name;
}

// Absent means the line has no include marker. An empty name means the marker is there but the
// name is unquoted or the comment is unclosed.
TEST(IncludeMap, FindsTheIncludeName) {
  struct Case {
    const char* line;
    std::optional<std::string> name;
  } cases[] = {
      {"/*include \"a.js\"*/", "a.js"},
      {"var x; /*include \"a.js\"*/ /*include \"b.js\"*/", "a.js"},  // only the first counts
      {"/*include \"a.js\"", ""},
      {"/*include a.js*/", ""},
      {"// a plain comment", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(IncludeMap::IncludeName(c.line), c.name) << c.line;
}

// Each test gets a fresh temp folder, recorder and map. Tests that expand several times reuse the
// one map.
class IncludeFiles : public ::testing::Test {
protected:
  std::string path(const std::string& name) const { return dir.file(name); }
  void write(const std::string& name, const std::string& text) {
    // Names with folders, such as "lib/outer.js", need their parent created before the write.
    std::filesystem::create_directories(std::filesystem::path(path(name)).parent_path());
    WriteFile(path(name), text);
  }
  TempDir dir;
  Posted posted;
  IncludeMap map;
};

TEST_F(IncludeFiles, NestedIncludesMapBackToTheirFiles) {
  write("inner.js", "var inner0;\r\nvar inner1;\r\nnosuch();\r\n");
  write("lib/outer.js", "/*include \"..\\inner.js\"*/\nvar outer = 1;");
  std::string main = "var top = 1;\r\n/*include \"lib\\outer.js\"*/\r\nvar after = 2;";
  ASSERT_TRUE(map.expand(main, path("main.js"), posted.fn()));
  EXPECT_TRUE(posted.lines.empty());
  // Every line ends in CRLF in the joined text, even outer's LF-ended line. The inner file's
  // trailing CRLF adds no empty line.
  EXPECT_EQ(map.expandedText(), "var top = 1;\r\nvar inner0;\r\nvar inner1;\r\nnosuch();\r\nvar outer = 1;\r\nvar after = 2;");

  const auto& r = map.records();
  ASSERT_EQ(r.size(), 3u);  // innermost first, the top level last
  // Records hold the first and last joined line each file spans. outer spans 1 to 4 because its
  // own line sits after the inner lines it includes.
  EXPECT_EQ((std::tuple(r[0].file, r[0].first, r[0].last, r[0].depth)), (std::tuple(path("inner.js"), 1, 3, 2)));
  EXPECT_EQ((std::tuple(r[1].file, r[1].first, r[1].last, r[1].depth)), (std::tuple(path("lib/outer.js"), 1, 4, 1)));
  EXPECT_EQ((std::tuple(r[2].file, r[2].first, r[2].last, r[2].depth)), (std::tuple(path("main.js"), 0, 5, 0)));

  struct Case {
    int line;
    std::string file;
    int local;
  } cases[] = {
      {0, path("main.js"), 0},        {1, path("inner.js"), 0}, {3, path("inner.js"), 2},
      {4, path("lib/outer.js"), 1},   {5, path("main.js"), 2},
  };
  for (const auto& c : cases) {
    auto loc = map.locate(c.line);
    ASSERT_TRUE(loc) << c.line;
    EXPECT_EQ(loc->record->file, c.file) << c.line;
    EXPECT_EQ(loc->localLine, c.local) << c.line;
  }
  auto loc = map.locate(3);
  // rangeText joins the full file path with the first and last joined lines of that record.
  EXPECT_EQ(loc->rangeText(), path("inner.js") + ",1,3");
  EXPECT_EQ(loc->lineText("ReferenceError: nosuch is not defined"), "inner.js, 3 라인, ReferenceError: nosuch is not defined");
  EXPECT_FALSE(map.locate(6));
}

TEST_F(IncludeFiles, EmptyAndRepeatedIncludesKeepLinesRight) {
  write("empty.js", "");
  write("one.js", "var one;");
  std::string main = "/*include \"empty.js\"*/\n/*include \"one.js\"*/\n/*include \"one.js\"*/\nbad();";
  ASSERT_TRUE(map.expand(main, path("main.js"), posted.fn()));
  EXPECT_EQ(map.expandedText(), "var one;\r\nvar one;\r\nbad();");
  auto loc = map.locate(2);
  ASSERT_TRUE(loc);
  EXPECT_EQ(loc->record->file, path("main.js"));
  EXPECT_EQ(loc->localLine, 3);
}

// Every line of the fixtures that is not an include reads "name:N", its own
// file and 1-based line, so each line of the joined text says where it must
// be placed.
TEST_F(IncludeFiles, EveryJoinedLineIsPlacedInItsOwnFile) {
  const auto inc = [](const std::string& name) { return "/*include \"" + name + "\"*/"; };
  // The fixture files end lines with LF while main uses CRLF, so the mapping is checked across
  // both endings.
  const std::map<std::string, std::vector<std::string>> shared = {
      {"empty.js", {}},
      {"a.js", {"a.js:1", "a.js:2"}},
      {"w.js", {"w.js:1", inc("empty.js")}},                   // ends with an empty include
      {"e2.js", {inc("empty.js"), inc("empty.js")}},            // nothing but empty includes
      {"n2.js", {inc("empty.js"), "n2.js:2", inc("e2.js"), "n2.js:4", inc("w.js")}},
      {"n1.js", {inc("w.js"), inc("n2.js"), "n1.js:3", inc("empty.js"), "n1.js:5"}},
  };
  struct Layout {
    const char* name;
    std::vector<std::string> main;
  } layouts[] = {
      {"after a sibling that ends with an empty include", {inc("w.js"), inc("a.js")}},
      {"after a sibling of nothing but empty includes", {inc("e2.js"), inc("a.js"), "main.js:3"}},
      {"empty includes around the lines of the top level",
       {inc("empty.js"), "main.js:2", inc("empty.js"), inc("a.js"), inc("empty.js"), "main.js:6"}},
      {"nested levels", {"main.js:1", inc("n1.js"), "main.js:3", inc("w.js"), inc("n2.js"), "main.js:6"}},
      {"a file included twice in a row", {inc("w.js"), inc("w.js"), inc("a.js"), "main.js:4"}},
  };
  for (const auto& [name, lines] : shared) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    write(name, text);
  }
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.name);
    std::string main;
    for (const std::string& line : layout.main) main += line + "\r\n";
    ASSERT_TRUE(map.expand(main, path("main.js"), posted.fn()));
    const std::string& joined = map.expandedText();
    int index = 0;
    // Splits the joined text on CRLF. from jumps past the two separator bytes, and the last line,
    // which has no CRLF, ends at the text's size.
    for (std::size_t from = 0; from < joined.size(); ++index) {
      const std::size_t end = std::min(joined.find("\r\n", from), joined.size());
      const std::string line = joined.substr(from, end - from);
      from = end + 2;
      const std::string file = line.substr(0, line.find(':'));
      const int local = std::stoi(line.substr(line.find(':') + 1)) - 1;
      const auto loc = map.locate(index);
      ASSERT_TRUE(loc) << "line " << index << " " << line;
      EXPECT_EQ(loc->record->file, path(file)) << "line " << index << " " << line;
      EXPECT_EQ(loc->localLine, local) << "line " << index << " " << line;
    }
    EXPECT_GT(index, 0);
    // One past the last joined line must have no location.
    EXPECT_FALSE(map.locate(index));
  }
}

// Each refusal makes expand return false and post exactly one line, of type 1.
TEST_F(IncludeFiles, RefusesWhatCannotBeIncluded) {
  write("self.js", "var s;\n/*include \"self.js\"*/");
  write("ping.js", "/*include \"pong.js\"*/");
  write("pong.js", "/*include \"ping.js\"*/");
  write("huge.js", "");
  std::filesystem::resize_file(path("huge.js"), IncludeMap::kMaxBytes + 1);  // never read
  // The chain runs kMaxDepth + 2 files deep, so the depth limit is reached before the chain ends.
  // The error names chain<kMaxDepth>.
  for (int i = 0; i < IncludeMap::kMaxDepth + 2; ++i)
    write("chain" + std::to_string(i) + ".js", "/*include \"chain" + std::to_string(i + 1) + ".js\"*/");
  struct Case {
    const char* name;
    std::string main;
    std::string file;
    std::string line;
  } cases[] = {
      {"missing", "/*include \"none.js\"*/", path("main.js"), path("none.js") + " 파일이 존재하지 않습니다."},
      {"folder", "/*include \"\"*/", path("main.js"), dir.path() + "/ 파일이 존재하지 않습니다."},
      {"other system", "/*include \"C:\\js\\a.js\"*/", path("main.js"), "C:\\js\\a.js 파일이 존재하지 않습니다."},
      {"unsaved", "/*include \"one.js\"*/", "", "one.js 파일이 존재하지 않습니다."},
      {"itself", "/*include \"self.js\"*/", path("main.js"), path("self.js") + " 파일이 자신을 다시 포함합니다."},
      {"a cycle", "/*include \"ping.js\"*/", path("main.js"), path("ping.js") + " 파일이 자신을 다시 포함합니다."},
      {"too large", "/*include \"huge.js\"*/", path("main.js"),
       path("huge.js") + " 파일을 포함하면 스크립트가 16 MiB 또는 100만 줄을 넘습니다."},
      {"too deep", "/*include \"chain0.js\"*/", path("main.js"),
       path("chain" + std::to_string(IncludeMap::kMaxDepth) + ".js") + " 파일의 포함 단계가 너무 깊습니다."},
  };
  for (const auto& c : cases) {
    // The same map is reused, so the lines are cleared to count only this case's message.
    posted.lines.clear();
    EXPECT_FALSE(map.expand(c.main, c.file, posted.fn())) << c.name;
    ASSERT_EQ(posted.lines.size(), 1u) << c.name;
    EXPECT_EQ(posted.lines[0], (std::pair<int, std::string>(1, c.line))) << c.name;
  }
}

TEST_F(IncludeFiles, ReadsFilesOfOtherCopiesAndStopsOnRequest) {
  std::string cp949;
  // A CP949-encoded include is read back as UTF-8. The same holds for CP949 script text passed
  // directly with no file name.
  ASSERT_TRUE(Utf8ToCp949("var s = '한글';", cp949));
  write("old.js", cp949);
  ASSERT_TRUE(map.expand("/*include \"old.js\"*/", path("main.js"), posted.fn()));
  EXPECT_EQ(map.expandedText(), "var s = '한글';");

  ASSERT_TRUE(map.expand(cp949, "", posted.fn()));
  EXPECT_EQ(map.expandedText(), "var s = '한글';");

  // With stop already set, expand returns false without posting any line.
  std::atomic<bool> stop{true};
  EXPECT_FALSE(map.expand("/*include \"old.js\"*/", path("main.js"), posted.fn(), &stop));
  EXPECT_TRUE(posted.lines.empty());
}

TEST(IncludeMap, DecodesUnicodeEscapesInMessages) {
  // A surrogate pair becomes one 4-byte UTF-8 character, and malformed escapes stay as written. A
  // lone low surrogate becomes U+FFFD.
  EXPECT_EQ(IncludeMap::DecodeEscapes("a \\uD55C\\uAE00 b"), "a 한글 b");
  EXPECT_EQ(IncludeMap::DecodeEscapes("\\uD83D\\uDE00"), "\xF0\x9F\x98\x80");
  EXPECT_EQ(IncludeMap::DecodeEscapes("\\u12 and \\uZZZZ"), "\\u12 and \\uZZZZ");
  EXPECT_EQ(IncludeMap::DecodeEscapes("\\uDC00"), "\xEF\xBF\xBD");
}

}  // namespace
