/*
 * Tests the Tinf_Parser XML reader through its IXMLParsePlugin_V1 interface. Each test creates a
 * parser, may call SetEncoding, and loads a string or a file. It then calls Scan until Scan stops
 * returning 0, copying each part's type, name and content into a Part. In the cases below, 1 goes
 * with the XML declaration, 5 with start tags, 6 with empty tags, 7 with end tags and 8 with text.
 * Mode 0 collapses runs of white space in text and drops text that is only white space; mode 1
 * keeps text as written.
 */
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/ComPtr.h"
#include "engine/DebugLog.h"
#include "engine/Tinf_Parser.h"
#include "platform/TextCodec.h"
#include "tests/support/TestSupport.h"

namespace mirvanel {
namespace {

struct Part {
  int type;
  std::string name;
  std::string content;
  // The defaulted equality compares all three fields, and operator<< lets gtest print a Part that
  // differs.
  friend bool operator==(const Part&, const Part&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Part& p) {
    return os << "{" << p.type << ", \"" << p.name << "\", \"" << p.content << "\"}";
  }
};

std::vector<Part> ScanAll(IXMLParsePlugin_V1& parser) {
  std::vector<Part> parts;
  // Scan returns 0 while it yields a part and 1 once nothing is left.
  while (parser.Scan() == 0) {
    const char* name = nullptr;
    const char* content = nullptr;
    EXPECT_EQ(parser.GetCurName(&name), 0);
    EXPECT_EQ(parser.GetCurContent(&content), 0);
    // Name and content are copied at once, because the pointers are read only until the next Scan.
    parts.push_back({parser.GetCurPartType(), name, content});
    // The cap stops a parser that never ends from looping the test forever.
    if (parts.size() > 1000) break;
  }
  return parts;
}

// Adopt takes over the reference that Create returns.
ComPtr<IXMLParsePlugin_V1> NewParser() { return ComPtr<IXMLParsePlugin_V1>::Adopt(Tinf_Parser::Create()); }

std::vector<Part> Parse(const std::string& xml, std::uint8_t encoding) {
  auto parser = NewParser();
  // EXPECT rather than ASSERT, so a failed setup still scans and reports what came out.
  EXPECT_EQ(parser->SetEncoding(encoding), 0);
  EXPECT_EQ(parser->LoadFromString(xml.c_str()), 0);
  return ScanAll(*parser.get());
}

struct Case {
  const char* what;
  std::string xml;
  std::vector<Part> packed;  // SetEncoding(0)
  std::vector<Part> raw;     // SetEncoding(1)
};

TEST(TinfParser, DocumentsGiveTheirPartsInBothModes) {
  const std::vector<Case> cases = {
      {"prolog, tags and text",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a x=\"1\">\n  hello   world \n<b/></a>",
       {{1, "xml", "version=\"1.0\" encoding=\"UTF-8\""},
        {5, "a", "x=\"1\""},
        {8, "", "hello world"},
        {6, "b", ""},
        {7, "a", ""}},
       {{1, "xml", "version=\"1.0\" encoding=\"UTF-8\""},
        {5, "a", "x=\"1\""},
        {8, "", "\n  hello   world \n"},
        {6, "b", ""},
        {7, "a", ""}}},
      {"comment, processing instruction, CDATA",
       "<r><!-- note  here --><?target some data?><![CDATA[ <raw> & stuff ]]></r>",
       {{5, "r", ""}, {2, "", " note  here "}, {3, "target", "some data"}, {9, "", " <raw> & stuff "}, {7, "r", ""}},
       {{5, "r", ""}, {2, "", " note  here "}, {3, "target", "some data"}, {9, "", " <raw> & stuff "}, {7, "r", ""}}},
      {"white space between tags",
       "<r>\n  <i>1</i>\n</r>",
       {{5, "r", ""}, {5, "i", ""}, {8, "", "1"}, {7, "i", ""}, {7, "r", ""}},
       {{5, "r", ""}, {8, "", "\n  "}, {5, "i", ""}, {8, "", "1"}, {7, "i", ""}, {8, "", "\n"}, {7, "r", ""}}},
      {"a DTD, and its entity kept as a reference",
       "<!DOCTYPE r [<!ENTITY e \"x\">]><r>a &e; b &amp; c</r>",
       {{4, "r", "<!DOCTYPE r [\n<!ENTITY e \"x\">\n]>"}, {5, "r", ""}, {8, "", "a &e; b & c"}, {7, "r", ""}},
       {{4, "r", "<!DOCTYPE r [\n<!ENTITY e \"x\">\n]>"}, {5, "r", ""}, {8, "", "a &e; b & c"}, {7, "r", ""}}},
      {"Korean text and attribute",
       "<파일 이름=\"사진 1.jpg\">  한글   내용 </파일>",
       {{5, "파일", "이름=\"사진 1.jpg\""}, {8, "", "한글 내용"}, {7, "파일", ""}},
       {{5, "파일", "이름=\"사진 1.jpg\""}, {8, "", "  한글   내용 "}, {7, "파일", ""}}},
      {"code page 949 without a declaration",
       "<r>\xC7\xD1\xB1\xDB</r>",
       {{5, "r", ""}, {8, "", "한글"}, {7, "r", ""}},
       {{5, "r", ""}, {8, "", "한글"}, {7, "r", ""}}},
      {"declared EUC-KR",
       "<?xml version=\"1.0\" encoding=\"euc-kr\"?><r>\xC7\xD1</r>",
       {{1, "xml", "version=\"1.0\" encoding=\"euc-kr\""}, {5, "r", ""}, {8, "", "한"}, {7, "r", ""}},
       {{1, "xml", "version=\"1.0\" encoding=\"euc-kr\""}, {5, "r", ""}, {8, "", "한"}, {7, "r", ""}}},
      {"empty text", "", {}, {}},
  };
  for (const Case& c : cases) {
    // SCOPED_TRACE labels each failure with the case's name.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Parse(c.xml, 0), c.packed);
    EXPECT_EQ(Parse(c.xml, 1), c.raw);
  }
}

TEST(TinfParser, ADocumentThatIsNotWellFormedEndsAtTheFault) {
  // The reader reads ahead, so parts just before the fault may not come either.
  std::string xml = "<r>" + std::string(20000, ' ') + "<a>1</a>" + std::string(20000, ' ') + "<a>2</b></r>";
  std::vector<Part> parts = Parse(xml, 0);
  ASSERT_GE(parts.size(), 4u);
  EXPECT_EQ(parts[1], (Part{5, "a", ""}));
  // No text part "2" is handed out, and the parts do not reach the closing </r>.
  for (const Part& p : parts) EXPECT_NE(p.content, "2");
  EXPECT_NE(parts.back(), (Part{7, "r", ""}));
}

TEST(TinfParser, PartTypeIsNoneBeforeTheFirstPartAndAtTheEnd) {
  auto parser = NewParser();
  // The type is 0 before any load, and again after the last part.
  EXPECT_EQ(parser->GetCurPartType(), 0);
  EXPECT_EQ(parser->Scan(), 1);  // nothing loaded
  ASSERT_EQ(parser->LoadFromString("<a/>"), 0);
  EXPECT_EQ(parser->GetCurPartType(), 0);
  EXPECT_EQ(parser->Scan(), 0);
  EXPECT_EQ(parser->GetCurPartType(), 6);
  EXPECT_EQ(parser->Scan(), 1);
  EXPECT_EQ(parser->GetCurPartType(), 0);
  // After the end, Scan keeps returning 1.
  EXPECT_EQ(parser->Scan(), 1);
}

TEST(TinfParser, TextStaysValidUntilTheNextScan) {
  auto parser = NewParser();
  ASSERT_EQ(parser->LoadFromString("<first>text</first>"), 0);
  ASSERT_EQ(parser->Scan(), 0);
  const char* name = nullptr;
  parser->GetCurName(&name);
  const char* again = nullptr;
  parser->GetCurName(&again);
  parser->GetCurPartType();
  EXPECT_STREQ(name, "first");
  // Asking twice gives the same pointer, and GetCurPartType in between leaves it unchanged.
  EXPECT_EQ(name, again);
}

TEST(TinfParser, LoadsFilesAndReportsMissingOnes) {
  test::TempDir dir;
  test::WriteFile(dir.file("a.xml"), "<?xml version=\"1.0\"?><list><item>하나</item></list>");
  auto parser = NewParser();
  EXPECT_EQ(parser->LoadFromFile(dir.file("a.xml").c_str()), 0);
  std::vector<Part> expected = {{1, "xml", "version=\"1.0\""}, {5, "list", ""}, {5, "item", ""},
                                {8, "", "하나"},                 {7, "item", ""}, {7, "list", ""}};
  EXPECT_EQ(ScanAll(*parser.get()), expected);

  // A missing file returns 1 and leaves nothing to scan.
  EXPECT_EQ(parser->LoadFromFile(dir.file("missing.xml").c_str()), 1);
  EXPECT_EQ(parser->Scan(), 1);
  EXPECT_EQ(parser->LoadFromFile(nullptr), 1);
  // A null string loads as an empty document: 0 from the load, then 1 from the first Scan.
  EXPECT_EQ(parser->LoadFromString(nullptr), 0);  // an empty document
  EXPECT_EQ(parser->Scan(), 1);
}

TEST(TinfParser, NeitherExpandsEntitiesNorLoadsOutsideFiles) {
  // lol1 holds 10 copies of &lol;, and each level repeats the one before 10 times, so &lol9; would
  // become 10^9 copies of "lol".
  std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE lolz [<!ENTITY lol \"lol\">";
  laughs += "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">";
  for (int i = 2; i <= 9; ++i) {
    std::string prev = "&lol" + std::to_string(i - 1) + ";";
    laughs += "<!ENTITY lol" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) laughs += prev;
    laughs += "\">";
  }
  laughs += "]><lolz>&lol9;</lolz>";
  auto started = std::chrono::steady_clock::now();
  std::vector<Part> parts = Parse(laughs, 0);
  // The run must finish within 20 seconds, and no content may hold two expanded copies side by
  // side.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
  ASSERT_FALSE(parts.empty());
  EXPECT_EQ(parts[0].type, 1);
  for (const Part& p : parts) EXPECT_EQ(p.content.find("lollol"), std::string::npos) << p;

  test::TempDir dir;
  test::WriteFile(dir.file("secret.txt"), "secret");
  std::string external = "<!DOCTYPE r [<!ENTITY ext SYSTEM \"file://" + dir.file("secret.txt") + "\">]><r>&ext;</r>";
  for (const Part& p : Parse(external, 1)) EXPECT_EQ(p.content.find("secret\""), std::string::npos) << p;
  std::vector<Part> parts2 = Parse(external, 1);
  ASSERT_EQ(parts2.size(), 4u);
  // Four parts: DTD, start tag, text and end tag, with the text keeping &ext; as written rather
  // than the file's contents.
  EXPECT_EQ(parts2[2], (Part{8, "", "&ext;"}));
}

TEST(TinfParser, LongTextIsOnePart) {
  std::string text(100000, 'x');
  // One hundred thousand characters each of text and CDATA come out as one part apiece.
  std::vector<Part> parts = Parse("<r>" + text + "<![CDATA[" + text + "]]></r>", 1);
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(parts[1].content, text);
  EXPECT_EQ(parts[2].content, text);
}

// Whatever bytes a document holds, every text handed out is UTF-8, and what
// libxml2 has to say goes to the program's log, never to standard error.
TEST(TinfParser, HandsOutUtf8OnlyAndLogsWhatLibxmlSays) {
  // Broken declarations, bytes that do not fit the declared encoding, an unknown encoding name,
  // and stray bytes in the body.
  const std::vector<std::string> documents = {
      "<?xml \x80?><r>a</r>",
      "<?xml version=\"1.0\" encoding=\"euc-kr\"?><r>\xC7\xD1\xFF\xFF\xFF</r>",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r x=\"\xC0\xAF\">\xED\xA0\x80</r>",
      "<?xml version=\"1.0\" encoding=\"no-such-encoding\"?><r/>",
      "<r>\xFF\xFE<\x80/></r>",
  };
  // Standard error is captured to check that nothing is written to it.
  testing::internal::CaptureStderr();
  std::size_t parts = 0;
  for (const std::string& xml : documents) {
    for (std::uint8_t encoding : {0, 1})
      for (const Part& p : Parse(xml, encoding)) {
        ++parts;
        EXPECT_TRUE(IsValidUtf8(p.name) && IsValidUtf8(p.content)) << xml << " " << p;
      }
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_GT(parts, 0u);
  EXPECT_EQ(Parse(documents[0], 0).at(0), (Part{1, "xml", "\xEF\xBF\xBD"}));
  // The parser's messages reach the debug log under the "(XML parser)" tag.
  EXPECT_NE(test::ReadFile(DebugLogPath()).find("(XML parser)"), std::string::npos);
}

TEST(TinfParser, AnswersItsOwnInterfaceOnly) {
  auto parser = NewParser();
  // The query succeeds for the parser's own interface and for IUnknown, and fails for an interface
  // it does not implement.
  EXPECT_TRUE(parser.query<IXMLParsePlugin_V1>());
  EXPECT_TRUE(parser.query<IUnknown>());
  EXPECT_FALSE(parser.query<IballoonPlugin_V1>());
}

}  // namespace
}  // namespace mirvanel
