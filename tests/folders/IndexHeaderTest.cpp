/*
 * Checks how an index post's header is read. IndexHeaderBytes takes the first scrambled value out
 * of a post body and unscrambles it with kScrambleKey. ParseIndexHeader then splits the text after
 * the mark into size, part count and name.
 */
#include <gtest/gtest.h>

#include "common/FieldScrambler.h"
#include "engine/IndexHeader.h"

using namespace mirvanel;

namespace {
std::string Body(std::string_view header) {
  // Further markup follows the closing tag, so the reader must stop at the first value.
  return "<value>" + EncryptStr(header, kScrambleKey) + "</value><br><b>1</b>[##_1C|a.tmp||_##]";
}
}  // namespace

TEST(IndexHeader, ReadsTheScrambledFirstValue) {
  EXPECT_EQ(IndexHeaderBytes(Body("[::FILES::] 10-1-a.txt")), "[::FILES::] 10-1-a.txt");
  // The tags' case differs, yet the value is still found.
  EXPECT_EQ(IndexHeaderBytes("<VALUE>" + EncryptStr("x", kScrambleKey) + "</Value>"), "x");
  EXPECT_EQ(IndexHeaderBytes("no marks at all"), "");
  EXPECT_EQ(IndexHeaderBytes("<value>not hex</value>"), "");
  // A value with no closing tag gives nothing.
  EXPECT_EQ(IndexHeaderBytes("<value>41"), "");
}

TEST(IndexHeader, ParsesSizePartsAndName) {
  struct Case {
    std::string header;
    bool removeAll;
    std::int64_t size, parts;
    std::string name;
    bool valid;
  } cases[] = {
      {"[::FILES::] 1234-2-movie.avi", false, 1234, 2, "movie.avi", true},
      {"[::FILES::]  6000000000-600-big.iso  ", false, 6000000000, 600, "big.iso", true},
      {"[::FILES::] 5-1-a-b-c.txt", false, 5, 1, "a-b-c.txt", true},          // dashes stay in the name
      {"[::FILES::] 5-1-\xC7\xD1\xB1\xDB.txt", false, 5, 1, "한글.txt", true},  // code page 949
      {"[::FILES::] 5-1-한글.txt", false, 5, 1, "한글.txt", true},              // UTF-8 from newer copies
      {"[::FILES::] x-1-a.txt", false, 0, 1, "a.txt", false},
      {"[::FILES::] 5-y-a.txt", false, 5, 0, "a.txt", false},
      {"[::FILES::] 5-1-", false, 5, 1, "", false},
      {"[::FILES::] 5", false, 0, 0, "", false},
      {"[::files::] 7-1-[::FILES::]x", true, 7, 1, "x", true},
      {"[::FILES::] 7-1-[::FILES::]x", false, 7, 1, "[::FILES::]x", true},
  };
  for (const auto& c : cases) {
    // With removeAll, every mark is stripped, whatever its case; without it, a second mark stays
    // in the name.
    IndexHeader h = ParseIndexHeader(c.header, c.removeAll);
    EXPECT_EQ(h.size, c.size) << c.header;
    EXPECT_EQ(h.parts, c.parts) << c.header;
    EXPECT_EQ(h.name, c.name) << c.header;
    // In these cases, an unparsable size or part count reads 0, and with a 0 field or an empty
    // name the header is invalid.
    EXPECT_EQ(h.valid(), c.valid) << c.header;
  }
  EXPECT_TRUE(IsIndexHeader("[::FILES::] 1-1-a"));
  // Even a single leading space means the text is no index header.
  EXPECT_FALSE(IsIndexHeader(" [::FILES::] 1-1-a"));
  EXPECT_FALSE(IsIndexHeader("plain post"));
}
