/*
 * Checks the helpers that put text into fixed-width char fields of record structs and read it
 * back. A write keeps at most the given limit including the terminator, never beyond the field,
 * and cuts so a UTF-8 character is never split. The rest of the field is zero-filled. A read stops
 * at the first terminator or at the field's end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/PluginRecords.h"
#include "common/RecordText.h"
#include "platform/TextCodec.h"

using namespace mirvanel;

namespace {

std::string Repeat(const std::string& unit, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += unit;
  return s;
}

// True when every byte from from up to width is zero; used to check the padding behind the text.
bool ZeroFrom(const char* field, std::size_t from, std::size_t width) {
  for (std::size_t i = from; i < width; ++i)
    if (field[i] != 0) return false;
  return true;
}

}  // namespace

TEST(RecordText, LongNamesAreCutAtACharacterWithTheTerminatorInside) {
  struct Case {
    const char* what;
    std::string text;
    std::size_t expected;  // bytes kept of at most 501
  };
  // Worked cuts with a 501-byte budget: 167 three-byte characters fill 501 exactly, while two-byte
  // and four-byte ones stop at 500. "a" plus 125 four-byte characters is 501, but "ab" can fit
  // only 124 of them, 498 bytes. Bytes that are not UTF-8 are cut at 501.
  const Case cases[] = {
      {"600 ASCII characters", Repeat("a", 600), 501},
      {"600 three-byte characters", Repeat("가", 600), 501},
      {"600 two-byte characters", Repeat("é", 600), 500},
      {"600 four-byte characters", Repeat("😀", 600), 500},
      {"one ASCII, then four-byte characters", std::string("a").append(Repeat("😀", 200)), 501},
      {"two ASCII, then four-byte characters", std::string("ab").append(Repeat("😀", 200)), 498},
      {"bytes that are not UTF-8", Repeat("\xff", 600), 501},
      {"only continuation bytes", Repeat("\x80", 600), 501},
      {"exactly 501 bytes", Repeat("a", 501), 501},
      {"short", "name.jpg", 8},
  };
  for (const auto& c : cases) {
    TListFileRec rec;
    // Every byte starts as 'x' (0x78), so any byte the setter did not write keeps that value.
    std::memset(&rec, 'x', sizeof rec);
    std::size_t n = SetRecordText(rec.filename, c.text, kListFileNameMax);
    EXPECT_EQ(n, c.expected) << c.what;
    EXPECT_EQ(RecordText(rec.filename), c.text.substr(0, c.expected)) << c.what;
    EXPECT_TRUE(ZeroFrom(rec.filename, n, sizeof rec.filename)) << c.what;
    // Eight 0x78 bytes mean the field after filename was left alone.
    EXPECT_EQ(rec.size, std::int64_t(0x7878787878787878)) << c.what << ": wrote past the field";
    // Only valid input is required to stay valid after the cut.
    if (IsValidUtf8(c.text)) {
      EXPECT_TRUE(IsValidUtf8(RecordText(rec.filename))) << c.what;
    }
  }
}

TEST(RecordText, FieldWidthBoundsTheCopy) {
  TCategoryRec rec;
  std::memset(&rec, 'x', sizeof rec);
  // No limit of its own: the field's width less the terminator.
  EXPECT_EQ(SetRecordText(rec.name, Repeat("b", 600)), 500u);
  // Without a limit the field's own width caps the text at 500, with the terminator at index 500.
  EXPECT_EQ(rec.name[500], 0);
  EXPECT_EQ(rec.id[0], 'x');
  // A limit above the width is no licence to overrun it.
  EXPECT_EQ(CopyRecordText(rec.id, sizeof rec.id, 10000, Repeat("c", 600)), 500u);
  EXPECT_EQ(rec.id[500], 0);
  // Nothing to write into.
  EXPECT_EQ(CopyRecordText(rec.id, 0, 10, "abc"), 0u);
}

TEST(RecordText, TextEndsAtAnEmbeddedTerminator) {
  TCategoryRec rec;
  SetRecordText(rec.id, std::string("12\0" "34", 5));
  EXPECT_EQ(RecordText(rec.id), "12");
}

TEST(RecordText, AFieldWithoutTerminatorIsReadToItsEndOnly) {
  TPluginCommand command;
  std::memset(&command, 'n', sizeof command);
  // With no zero byte in the field, the read takes the whole width and nothing beyond it.
  EXPECT_EQ(RecordText(command.pluginName).size(), sizeof command.pluginName);
}
