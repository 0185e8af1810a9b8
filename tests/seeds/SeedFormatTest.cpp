/*
 * Checks ParseSeed and SeedImage against bytes built by SeedFixture's separate writer. It covers
 * each version's fields and names stored in code page 949 or UTF-8. It checks that foreign,
 * too-new, damaged or oversized input is refused with the right error text, and what survives a
 * damaged read. It also checks that every common Hangul name round-trips through a seed and
 * through an index post header. ParseSeed returns an empty string on success and fills the
 * SeedContent it is given, partly even on failure.
 */
#include <gtest/gtest.h>

#include "engine/IndexHeader.h"
#include "engine/SeedFormat.h"
#include "engine/UploadIndexPost.h"
#include "platform/TextCodec.h"
#include "tests/seeds/SeedFixture.h"

namespace mirvanel {
namespace {

using test::FixtureFile;
using test::kEmojiUtf8;
using test::kKoreanCp949;
using test::kKoreanUtf8;
using test::MakeSeed;
using test::SeedBytes;

TEST(SeedFormat, ReadsEveryVersionWithItsOwnFields) {
  // 13 MiB + 5 still fits the 32-bit size field of versions 0 and 1.
  std::vector<FixtureFile> files = {
      {kKoreanCp949, 13 * 1048576LL + 5, 45000.5, {"http://b.test/a/1.jpg", "http://b.test/a/2.jpg"}},
      {"plain.txt", 0, 44000.25, {}},
  };
  struct Case {
    std::int32_t version;
    bool hasTitleAndDates;
  } cases[] = {{2, true}, {1, false}, {0, false}, {-1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    SeedContent got;
    // The title goes in as code page 949 bytes, and the description has spaces around it.
    ASSERT_EQ(ParseSeed(MakeSeed(c.version, "\xC1\xA6\xB8\xF1", " about ", files), got), "");
    EXPECT_EQ(got.title, c.hasTitleAndDates ? "\xEC\xA0\x9C\xEB\xAA\xA9" : "");  // "제목"
    // Leading and trailing spaces are trimmed from the description.
    EXPECT_EQ(got.description, c.hasTitleAndDates ? "about" : "");
    ASSERT_EQ(got.files.size(), 2u);
    EXPECT_EQ(got.files[0].name, kKoreanUtf8);
    EXPECT_EQ(got.files[0].size, 13 * 1048576LL + 5);
    EXPECT_EQ(got.files[0].date, c.hasTitleAndDates ? 45000.5 : 0.0);
    EXPECT_EQ(got.files[0].partCount, 2);
    EXPECT_EQ(got.files[0].parts, (std::vector<std::string>{"http://b.test/a/1.jpg", "http://b.test/a/2.jpg"}));
    EXPECT_EQ(got.files[1].name, "plain.txt");
    // A file with no parts is still read.
    EXPECT_TRUE(got.files[1].parts.empty());
  }
}

TEST(SeedFormat, NamesInEitherEncodingReadAsUtf8) {
  // Other copies write code page 949; names it cannot hold arrive as UTF-8.
  for (const std::string& stored : {kKoreanCp949, kKoreanUtf8}) {
    SeedContent got;
    ASSERT_EQ(ParseSeed(MakeSeed(2, "", "", {{stored, 1, 0, {"x"}}}), got), "");
    EXPECT_EQ(got.files.at(0).name, kKoreanUtf8);
  }
  SeedContent got;
  ASSERT_EQ(ParseSeed(MakeSeed(2, "", "", {{kEmojiUtf8, 1, 0, {"x"}}}), got), "");
  EXPECT_EQ(got.files.at(0).name, kEmojiUtf8);
}

TEST(SeedFormat, RefusesWhatIsNotASeedOrTooNew) {
  SeedContent got;
  // A header one off the expected magic value is refused as not a seed, just like an HTML page.
  EXPECT_EQ(ParseSeed(SeedBytes().U32(60488).I32(2).bytes(), got), kSeedNotSeedText);
  EXPECT_EQ(ParseSeed("<html>not found</html>", got), kSeedNotSeedText);
  // Version 3 is newer than any version the reader accepts.
  EXPECT_EQ(ParseSeed(MakeSeed(3, "", "", {}), got), kSeedTooNewText);
}

TEST(SeedFormat, DamagedSeedsFailWithTheReadErrorAndAllocateNothingLarge) {
  // A version 2 header with an empty title and description, for cases that start at the file
  // count.
  const std::string head = SeedBytes().U32(60487).I32(2).Str("").Str("").bytes();
  struct Case {
    const char* what;
    std::string bytes;
    std::string_view error;
  } cases[] = {
      {"empty body", "", kSeedTruncatedText},
      {"magic only", SeedBytes().U32(60487).bytes(), kSeedTruncatedText},
      {"12 bytes saying one file follows", SeedBytes().U32(60487).I32(1).I32(1).bytes(), kSeedTruncatedText},
      {"title length past the end", SeedBytes().U32(60487).I32(2).StrWithLength(0x7FFFFFFF, "abc").bytes(),
       kSeedTruncatedText},
      {"negative title length", SeedBytes().U32(60487).I32(2).StrWithLength(-4, "abcd").bytes(), kSeedBadValueText},
      {"negative file count", SeedBytes().U32(60487).I32(1).I32(-1).bytes(), kSeedBadValueText},
      {"huge file count, no files", SeedBytes().U32(60487).I32(1).I32(0x7FFFFFFF).bytes(), kSeedTruncatedText},
      {"name length past the end", head + SeedBytes().I32(1).StrWithLength(0x7FFFFFF0, "41").bytes(),
       kSeedTruncatedText},
      {"negative size", head + SeedBytes().I32(1).Scrambled("a").I64(-1).F64(0).I32(0).bytes(), kSeedBadValueText},
      {"negative 32-bit size", SeedBytes().U32(60487).I32(1).I32(1).Scrambled("a").I32(-5).I32(0).bytes(),
       kSeedBadValueText},
      {"negative part count", head + SeedBytes().I32(1).Scrambled("a").I64(1).F64(0).I32(-3).bytes(),
       kSeedBadValueText},
      {"huge part count, one address", head + SeedBytes().I32(1).Scrambled("a").I64(1).F64(0).I32(0x7FFFFFFF)
                                                  .Scrambled("http://x").bytes(),
       kSeedTruncatedText},
      {"date cut short", head + SeedBytes().I32(1).Scrambled("a").I64(1).bytes() + "\x01\x02", kSeedTruncatedText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SeedContent got;
    // Negative counts or lengths give the bad-value text, and counts or lengths that run past the
    // end give the truncated text.
    EXPECT_EQ(ParseSeed(c.bytes, got), c.error);
  }
}

TEST(SeedFormat, FilesReadBeforeTheDamageStay) {
  std::string bytes = MakeSeed(2, "t", "d", {{"one", 5, 0, {"http://x/1"}}, {"two", 6, 0, {"http://x/2"}}});
  // Dropping three bytes cuts into the second file's address.
  bytes.resize(bytes.size() - 3);
  SeedContent got;
  EXPECT_EQ(ParseSeed(bytes, got), kSeedTruncatedText);
  ASSERT_EQ(got.files.size(), 1u);
  EXPECT_EQ(got.files[0].name, "one");
}

TEST(SeedFormat, LongStringsAreReadWhole) {
  // 5000 characters in all, 14 of them the prefix.
  std::string address = "http://b.test/" + std::string(5000 - 14, 'a');
  SeedContent got;
  ASSERT_EQ(ParseSeed(MakeSeed(2, std::string(5000, 't'), "", {{"n", 1, 0, {address}}}), got), "");
  EXPECT_EQ(got.title.size(), 5000u);
  EXPECT_EQ(got.files.at(0).parts.at(0), address);
}

TEST(SeedFormat, WriterProducesTheTableBytes) {
  // Korean text goes out as code page 949, text it cannot hold as UTF-8.
  SeedImage image("\xEC\xA0\x9C\xEB\xAA\xA9", "desc", 3);
  // The Korean UTF-8 name is expected back as the fixture's code page 949 bytes, while the emoji
  // name stays UTF-8.
  image.AddFile({kKoreanUtf8, 20 * 1048576LL, 2, 45123.75, {"http://b.test/1", "http://b.test/2"}});
  image.AddFile({kEmojiUtf8, 7, 1, 1.5, {"http://b.test/3"}});
  // A file with an empty name and no parts is still written in full.
  image.AddFile({"", 0, 0, 0, {}});
  std::vector<FixtureFile> files = {
      {kKoreanCp949, 20 * 1048576LL, 45123.75, {"http://b.test/1", "http://b.test/2"}},
      {kEmojiUtf8, 7, 1.5, {"http://b.test/3"}},
      {"", 0, 0, {}},
  };
  EXPECT_EQ(image.Bytes(), MakeSeed(2, "\xC1\xA6\xB8\xF1", "desc", files));
}

TEST(SeedFormat, WriterKeepsThePartCountItIsGiven) {
  SeedImage image("", "", 1);
  // Part count 4 with a single address: the writer does not recount.
  image.AddFile({"a", 1, 4, 0, {"http://b.test/1"}});
  std::string expected =
      SeedBytes().U32(60487).I32(2).Str("").Str("").I32(1).Scrambled("a").I64(1).F64(0).I32(4)
          .Scrambled("http://b.test/1").bytes();
  EXPECT_EQ(image.Bytes(), expected);
}

TEST(SeedFormat, AnEmptySeedIsTheHeaderAlone) {
  EXPECT_EQ(SeedImage("t", "d", 0).Bytes(), SeedBytes().U32(60487).I32(2).Str("t").Str("d").I32(0).bytes());
  SeedContent got;
  EXPECT_EQ(ParseSeed(SeedImage("t", "d", 0).Bytes(), got), "");
  EXPECT_TRUE(got.files.empty());
}

// The 2,350 syllables of the common Hangul set, each alone and before ".txt":
// some are code page 949 bytes that are also valid UTF-8 ("징" is C2 A1, "¡"),
// yet each comes back as written through a seed and an index post's header.
TEST(SeedFormat, EveryCommonHangulNameReadsBackAsWritten) {
  std::vector<std::string> names;
  // Lead 0xB0 to 0xC8 is 25 bytes and trail 0xA1 to 0xFE is 94, so 25 × 94 = 2350 syllables, each
  // converted to three UTF-8 bytes.
  for (int lead = 0xB0; lead <= 0xC8; ++lead)
    for (int trail = 0xA1; trail <= 0xFE; ++trail) {
      const std::string syllable = Cp949ToUtf8(std::string{static_cast<char>(lead), static_cast<char>(trail)});
      ASSERT_EQ(syllable.size(), 3u);
      names.push_back(syllable);
      names.push_back(syllable + ".txt");
    }
  ASSERT_EQ(names.size(), 2u * 2350u);

  SeedImage image("", "", static_cast<std::int32_t>(names.size()));
  for (const std::string& name : names) image.AddFile({name, 1, 1, 0, {"http://blog.example/1.tmp"}});
  SeedContent got;
  ASSERT_EQ(ParseSeed(image.Bytes(), got), "");
  ASSERT_EQ(got.files.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(got.files[i].name, names[i]) << i;

  for (const std::string& name : names) {
    // Each name also goes through an index post description and its header, which must give the
    // name back unchanged.
    const std::string description = UploadIndexPost::Description(5, name, {"http://blog.example/a.tmp"});
    EXPECT_EQ(ParseIndexHeader(IndexHeaderBytes(description), false).name, name);
  }
}

}  // namespace
}  // namespace mirvanel

namespace mirvanel {
namespace {

// Four million empty addresses fit a 16 MiB seed; parsed whole they once
// took hundreds of megabytes.
TEST(SeedFormat, TooManyFilesOrAddressesAreRefusedAsDamaged) {
  const std::string head = SeedBytes().U32(60487).I32(2).Str("").Str("").bytes();
  // 4,000,000 parts of one file, each an empty string stored as a zero length, fill 16,000,000
  // bytes.
  std::string manyAddresses = head + SeedBytes().I32(1).Scrambled("a").I64(1).F64(0).I32(4000000).bytes();
  manyAddresses.append(4000000 * 4, '\0');
  SeedBytes manyFiles = SeedBytes().U32(60487).I32(1).I32(kSeedMaxItems + 1);
  // Each file is three zero 32-bit fields in the version 1 layout: an empty name, size 0 and no
  // parts.
  for (std::int64_t i = 0; i <= kSeedMaxItems; ++i) manyFiles.I32(0).I32(0).I32(0);
  SeedContent got;
  EXPECT_EQ(ParseSeed(manyAddresses, got), kSeedTooManyText);
  EXPECT_TRUE(got.files.empty());
  got = {};
  EXPECT_EQ(ParseSeed(manyFiles.bytes(), got), kSeedTooManyText);
  // In this case the first kSeedMaxItems files stay, and only the one past the bound is refused.
  EXPECT_EQ(static_cast<std::int64_t>(got.files.size()), kSeedMaxItems);

  // Exactly at the bound is a seed.
  std::string atBound = head + SeedBytes().I32(1).Scrambled("a").I64(1).F64(0).I32(kSeedMaxItems - 1).bytes();
  // One file with kSeedMaxItems - 1 empty addresses makes kSeedMaxItems entries in all, which must
  // still parse.
  atBound.append(static_cast<std::size_t>(kSeedMaxItems - 1) * 4, '\0');
  got = {};
  EXPECT_EQ(ParseSeed(atBound, got), "");
}

// A name ending in the pair the system converter swallows whole.
TEST(SeedFormat, ANameEndingInABrokenCodePagePairIsRead) {
  // The title, the name, the description and an address all end in the same pair.
  std::string bytes = MakeSeed(2, "\xC7\xD1\xA2\xE8", "\xA2\xE8", {{"\xC7\xD1\xA2\xE8", 5, 0, {"http://x/1\xA2\xE8"}}});
  SeedContent got;
  ASSERT_EQ(ParseSeed(bytes, got), "");
  // The syllable before the pair stays, and the pair comes back as replacement text instead of
  // vanishing.
  EXPECT_EQ(got.title, "한\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(got.files.at(0).name, "한\xEF\xBF\xBD\xEF\xBF\xBD");
}

}  // namespace
}  // namespace mirvanel
