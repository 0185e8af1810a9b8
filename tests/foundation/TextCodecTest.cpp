#include <gtest/gtest.h>

#include "platform/TextCodec.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace mirvanel;

namespace {
const std::string kHangulUtf8 = "한글 파일.mp3";
const std::string kHangulCp949 = "\xC7\xD1\xB1\xDB \xC6\xC4\xC0\xCF.mp3";
}  // namespace

TEST(TextCodec, Utf8Validity) {
  struct Case {
    std::string bytes;
    bool valid;
  } cases[] = {
      {"", true},
      {"plain ascii", true},
      {kHangulUtf8, true},
      {"\xF0\x9F\x8E\xB5", true},      // U+1F3B5
      {kHangulCp949, false},           // code page 949 bytes
      {"\xC0\xAF", false},             // overlong "/"
      {"\xED\xA0\x80", false},         // surrogate
      {"\xF4\x90\x80\x80", false},     // past U+10FFFF
      {"\xE2\x82", false},             // cut short
      {"\x80", false},                 // stray continuation
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
}

TEST(TextCodec, WriteRuleUsesCp949OnlyWhenLossless) {
  EXPECT_EQ(ToExchangeText(kHangulUtf8), kHangulCp949);
  EXPECT_EQ(ToExchangeText("abc"), "abc");
  // An emoji has no code page 949 form: the whole text stays UTF-8.
  std::string mixed = "한글\xF0\x9F\x8E\xB5";
  EXPECT_EQ(ToExchangeText(mixed), mixed);
  std::string out = "untouched";
  EXPECT_FALSE(Utf8ToCp949(mixed, out));
  EXPECT_EQ(out, "untouched");
}

TEST(TextCodec, ReadRulePrefersUtf8ThenCp949) {
  EXPECT_EQ(FromExchangeText(kHangulUtf8), kHangulUtf8);
  EXPECT_EQ(FromExchangeText(kHangulCp949), kHangulUtf8);
  EXPECT_EQ(FromExchangeText(""), "");
}

TEST(TextCodec, BadCp949BytesBecomeReplacementCharacters) {
  // 0xFF is no lead byte; a lone lead byte at the end is cut short.
  EXPECT_EQ(Cp949ToUtf8("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
  std::string cut = Cp949ToUtf8("\xC7\xD1\xB1");
  EXPECT_EQ(cut.substr(0, 3), "한");
  EXPECT_TRUE(IsValidUtf8(cut));
}

// All 11 172 modern syllables exist in code page 949. Some two-byte forms are
// also valid UTF-8 (C2 A1 is both "징" and "¡"): those are written as UTF-8,
// so every syllable reads back as written.
TEST(TextCodec, RoundTripOfEveryHangulSyllable) {
  for (unsigned cp = 0xAC00; cp <= 0xD7A3; ++cp) {
    std::string utf8 = {static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                        static_cast<char>(0x80 | (cp & 0x3F))};
    const std::string written = ToExchangeText(utf8);
    ASSERT_EQ(FromExchangeText(written), utf8) << cp;
    std::string cp949;
    ASSERT_TRUE(Utf8ToCp949(utf8, cp949)) << cp;
    EXPECT_EQ(written, IsValidUtf8(cp949) ? utf8 : cp949) << cp;
  }
  EXPECT_EQ(ToExchangeText("징"), "징");
  EXPECT_EQ(ToExchangeText("징.txt"), "징.txt");
  EXPECT_EQ(ToExchangeText("징검다리"), "\xC2\xA1\xB0\xCB\xB4\xD9\xB8\xAE");
}

namespace {

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// Python's cp949 decoder, which agrees with the system converter except where
// the latter misreports its position: the UTF-8 of every one- and two-byte
// sequence, in hex, one per line (singles first, then pairs in byte order).
std::vector<std::string> ReferenceTable() {
  const char* script =
      "import sys\n"
      "out = [bytes([a]).decode('cp949', 'replace').encode().hex() for a in range(256)]\n"
      "out += [bytes([a, b]).decode('cp949', 'replace').encode().hex()"
      " for a in range(256) for b in range(256)]\n"
      "sys.stdout.write('\\n'.join(out) + '\\n')\n";
  std::string command = "/usr/bin/python3 -c \"" + std::string(script) + "\"";
  std::vector<std::string> lines;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return lines;
  std::string line;
  int ch;
  while ((ch = fgetc(pipe)) != EOF) {
    if (ch == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += static_cast<char>(ch);
    }
  }
  pclose(pipe);
  return lines;
}

}  // namespace

TEST(TextCodec, EveryShortSequenceDecodesAsTheReferenceDoes) {
  if (access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/python3 for the reference";
  std::vector<std::string> ref = ReferenceTable();
  ASSERT_EQ(ref.size(), 256u + 65536u);
  int mismatches = 0;
  for (unsigned i = 0; i < ref.size(); ++i) {
    std::string in;
    if (i < 256) in = std::string(1, static_cast<char>(i));
    else in = {static_cast<char>((i - 256) >> 8), static_cast<char>((i - 256) & 0xFF)};
    std::string got = Hex(Cp949ToUtf8(in));
    if (got != ref[i] && ++mismatches <= 10) ADD_FAILURE() << "bytes " << Hex(in) << ": " << got << " != " << ref[i];
  }
  EXPECT_EQ(mismatches, 0);
}

// The system converter swallows A2 E8 whole before reporting it: the pair must
// neither run off the end nor take a byte with it: decoding resumes one byte on.
TEST(TextCodec, BrokenPairEndsOrContinuesAtTheRightByte) {
  const std::string bad = "\xEF\xBF\xBD";
  struct Case {
    std::string bytes, utf8;
  } cases[] = {
      {"\xA2\xE8", bad + bad},
      {"a\xA2\xE8", "a" + bad + bad},
      {"\xA2\xE8" "b", bad + bad + "b"},
      {"\xA2\xE8 \xC7\xD1", bad + bad + " 한"},
      {"\xA2\xE8\xC7\xD1", bad + "完" + bad},  // E8 C7 is a pair of its own
      {"\xA2\xE6\xA2\xE8", "€" + bad + bad},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Cp949ToUtf8(c.bytes), c.utf8) << Hex(c.bytes);
    EXPECT_EQ(FromExchangeText(c.bytes), c.utf8) << Hex(c.bytes);
  }
}
