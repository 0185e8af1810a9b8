/*
 * Checks the text UploadIndexPost builds for an index post and the size arithmetic of PartPlan.
 * The description joins a scrambled header in <value>, one numbered attachment entry per part, and
 * a <filelink> list. The header is the uppercase hex of a scrambled "[::FILES::] size-count-name"
 * line, and the tests unscramble it with DecryptStr. The remaining tests pin attachment entries,
 * random media names, the rewriting of tt_attach_path addresses, and part counts, last-part sizes
 * and Base64 lengths.
 */
#include <gtest/gtest.h>

#include "common/FieldScrambler.h"
#include "engine/PartPlan.h"
#include "engine/UploadIndexPost.h"
#include "platform/TextCodec.h"

namespace mirvanel {
namespace {

TEST(IndexPost, DescriptionIsByteExact) {
  const std::vector<std::string> parts = {"http://b.example/attach/1/abcdefghij.tmp",
                                          "http://b.example/attach/1/klmnopqrst.tmp"};
  const std::string header = EncryptStr("[::FILES::] 1048577-2-movie.avi", kScrambleKey);
  // The <filelink> block holds one bar-terminated entry per part, in part order.
  const std::string expected =
      "<value>" + header +
      "</value><br><b>1</b>[##_1C|abcdefghij.tmp||_##]<b>2</b>[##_1C|klmnopqrst.tmp||_##]<br><filelink>"
      "aHR0cDovL2IuZXhhbXBsZS9hdHRhY2gvMS9hYmNkZWZnaGlqLnRtcA==|"
      "aHR0cDovL2IuZXhhbXBsZS9hdHRhY2gvMS9rbG1ub3BxcnN0LnRtcA==|</filelink>";
  EXPECT_EQ(UploadIndexPost::Description(1048577, "movie.avi", parts), expected);
}

TEST(IndexPost, HeaderNameInExchangeCodePage) {
  struct Case {
    std::string name;
    std::string plainAfterMarker;  // what other copies unscramble
  };
  std::string cp949;
  // The expected header needs the code page 949 bytes of the name.
  ASSERT_TRUE(Utf8ToCp949("음악.mp3", cp949));
  const Case cases[] = {
      {"음악.mp3", "5-1-" + cp949},                      // converts: code page 949
      {"snow☃\xF0\x9F\x98\x80.txt", "5-1-snow☃\xF0\x9F\x98\x80.txt"},  // no 949 form: stays UTF-8
      {"plain-name-1.zip", "5-1-plain-name-1.zip"},      // dashes in the name stay after the count
  };
  for (const auto& c : cases) {
    const std::string hex = UploadIndexPost::Header(5, 1, c.name);
    EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos) << c.name;
    EXPECT_EQ(DecryptStr(hex, kScrambleKey), "[::FILES::] " + c.plainAfterMarker) << c.name;
  }
}

TEST(IndexPost, SizesPastFourGigabytesStayExact) {
  const std::int64_t size = PartPlan::MaxFileSize(10);
  // 12582912000 is 1200 parts of 10 MiB, far past 32 bits.
  EXPECT_EQ(size, 12582912000LL);
  EXPECT_EQ(DecryptStr(UploadIndexPost::Header(size, 1200, "a"), kScrambleKey), "[::FILES::] 12582912000-1200-a");
}

TEST(IndexPost, AttachmentEntryTakesLastSegment) {
  EXPECT_EQ(UploadIndexPost::AttachmentEntry(12, "http://h/a/b/c.tmp"), "<b>12</b>[##_1C|c.tmp||_##]");
  // With no '/', the whole address is the entry name. An empty link list gives empty text.
  EXPECT_EQ(UploadIndexPost::AttachmentEntry(1, "noslash.tmp"), "<b>1</b>[##_1C|noslash.tmp||_##]");
  EXPECT_EQ(UploadIndexPost::FileLinkList({}), "");
}

TEST(IndexPost, MediaNameIsTenLettersAToY) {
  for (int i = 0; i < 50; ++i) {
    const std::string name = UploadIndexPost::RandomMediaName();
    // Ten letters plus ".tmp" make 14 characters.
    ASSERT_EQ(name.size(), 14u);
    EXPECT_EQ(name.substr(10), ".tmp");
    EXPECT_EQ(name.substr(0, 10).find_first_not_of("abcdefghijklmnopqrstuvwxy"), std::string::npos) << name;
  }
}

TEST(IndexPost, AttachPathRewrite) {
  struct Case {
    const char* address;
    const char* loginurl;
    const char* expected;
  };
  const Case cases[] = {
      {"http://tt_attach_path/1/abc.tmp", "http://blog.example/login?x=1", "http://blog.example/attachment/1/abc.tmp"},
      // The login's scheme never lands inside the address.
      {"http://tt_attach_path/1/abc.tmp", "https://Blog.Example/tt/login", "http://blog.example/tt/attachment/1/abc.tmp"},
      {"https://TT_ATTACH_PATH/abc.tmp", "http://blog.example/login", "https://blog.example/attachment/abc.tmp"},
      {"http://host.example/tt_attach_path/abc.tmp", "http://blog.example/login", "http://host.example/tt_attach_path/abc.tmp"},
      {"http://blog.example/attach/abc.tmp", "http://other/login", "http://blog.example/attach/abc.tmp"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(UploadIndexPost::RewriteAttachPath(c.address, c.loginurl), c.expected) << c.address << " " << c.loginurl;
}

TEST(PartPlanTest, PartsAndBase64Lengths) {
  const std::int64_t split = PartPlan::SplitBytes(1);
  struct Case {
    std::int64_t size, parts, lastPart;
  };
  // For example, split + 1 bytes make 2 parts whose last holds 1 byte, and 3 * split - 1 bytes
  // leave split - 1 bytes in the third part.
  const Case cases[] = {{1, 1, 1}, {split, 1, split}, {split + 1, 2, 1}, {3 * split - 1, 3, split - 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(PartPlan::PartCount(c.size, split), c.parts) << c.size;
    // The last part begins at (parts - 1) * split.
    EXPECT_EQ(PartPlan::PartSize(c.size, (c.parts - 1) * split, split), c.lastPart) << c.size;
  }
  struct B64 {
    std::int64_t size, length;
  };
  // Each length is 4 * ceil(size / 3). For example, 10485760 needs 3495254 groups, giving
  // 13981016.
  const B64 lengths[] = {{1, 4}, {2, 4}, {3, 4}, {4, 8}, {6000, 8000}, {10485760, 13981016}};
  for (const auto& b : lengths) EXPECT_EQ(PartPlan::Base64Length(b.size), b.length) << b.size;
  // 2047 MiB of split still counts in 64 bits.
  EXPECT_EQ(PartPlan::SplitBytes(2047) * 1200, 2575722086400LL);
}

}  // namespace
}  // namespace mirvanel
