/*
 * Tests the Tseedread reader: loading a seed from a local path or an http address, handing out its
 * title, description, file records and part addresses through ISeedReadPlugin_V1, and reporting
 * failures through LastError. Seeds are built with MakeSeed and served either from a temp folder
 * or from the BlogParts test server, which also records the requests it receives. Each test uses
 * fresh readers, except one that loads twice into the same reader to show that the second load
 * replaces the first.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "common/RecordText.h"
#include "engine/Tseedread.h"
#include "tests/seeds/BlogParts.h"
#include "tests/seeds/RawClient.h"
#include "tests/seeds/SeedFixture.h"
#include "tests/support/TestSupport.h"

namespace mirvanel {
namespace {

using test::FixtureFile;
using test::MakeSeed;

// Two records chosen for edge cases: a name in code page 949 that must come back as UTF-8, and a
// 600-character name longer than the record's name field, with a single part.
const std::vector<FixtureFile> kTwoFiles = {
    {test::kKoreanCp949, 3000, 45000.5, {"http://b.test/1", "http://b.test/2"}},
    {std::string(600, 'n'), 1, 0, {"http://b.test/3"}},
};

TEST(Tseedread, HandsOutTheSeedThroughThePluginInterface) {
  test::TempDir dir;
  // The title is saved with blanks around it, and GetSeedInfo returns it trimmed.
  test::WriteFile(dir.file("a.mirvanel"), MakeSeed(2, " title ", "desc", kTwoFiles));
  ComPtr<Tseedread> reader = Tseedread::Create();
  ComPtr<ISeedReadPlugin_V1> seed = reader.query<ISeedReadPlugin_V1>();
  ASSERT_TRUE(seed);
  ASSERT_EQ(seed->LoadSeed(dir.file("a.mirvanel").c_str()), 0);

  const char* title = nullptr;
  const char* description = nullptr;
  seed->GetSeedInfo(&title, &description);
  EXPECT_STREQ(title, "title");
  EXPECT_STREQ(description, "desc");
  EXPECT_EQ(seed->GetFileCount(), 2);

  TSeedFileRec rec{};
  ASSERT_EQ(seed->GetSeedFile(0, &rec), 0);
  EXPECT_EQ(RecordText(rec.name), test::kKoreanUtf8);
  EXPECT_EQ(rec.size, 3000);
  EXPECT_EQ(rec.partCount, 2);
  EXPECT_EQ(rec.date, 45000.5);
  ASSERT_EQ(seed->GetSeedFile(1, &rec), 0);
  EXPECT_EQ(RecordText(rec.name), std::string(kSeedFileNameMax, 'n'));  // cut to the field

  const char* address = nullptr;
  EXPECT_EQ(seed->GetSeedFilePart(0, 1, &address), 0);
  EXPECT_STREQ(address, "http://b.test/2");
  struct OutOfRange {
    std::int32_t index, part;
  } bad[] = {{-1, 0}, {2, 0}, {0, 2}, {0, -1}, {1, 1}};
  for (auto [index, part] : bad) {
    EXPECT_EQ(seed->GetSeedFilePart(index, part, &address), 1) << index << "," << part;
    // GetSeedFile looks only at the index, so it still succeeds for indexes 0 and 1 when the part
    // is out of range.
    EXPECT_EQ(seed->GetSeedFile(index, &rec), index == 0 || index == 1 ? 0 : 1);
  }
  // GetFileRecord signals an index past the end with nullptr rather than an error code.
  EXPECT_EQ(reader->GetFileRecord(2), nullptr);
}

TEST(Tseedread, LocalPathsThatHoldNoSeedAreRefused) {
  test::TempDir dir;
  std::string big = dir.file("big.mirvanel");
  test::WriteFile(big, MakeSeed(2, "", "", {}));
  // Grown one byte past kSeedMaxBytes, the file is refused with the same missing-seed text as an
  // absent file or a folder.
  ASSERT_EQ(::truncate(big.c_str(), kSeedMaxBytes + 1), 0);
  // A readable file without seed content gets the not-a-seed text instead.
  test::WriteFile(dir.file("page.mirvanel"), "<html></html>");
  struct Case {
    std::string path;
    std::string_view error;
  } cases[] = {
      {dir.file("missing.mirvanel"), kSeedMissingText},
      {dir.path(), kSeedMissingText},
      {big, kSeedMissingText},
      {dir.file("page.mirvanel"), kSeedNotSeedText},
  };
  for (const Case& c : cases) {
    ComPtr<Tseedread> reader = Tseedread::Create();
    EXPECT_EQ(reader->LoadSeed(c.path.c_str()), 1) << c.path;
    EXPECT_EQ(reader->LastError(), c.error) << c.path;
  }
}

TEST(Tseedread, ANewLoadForgetsTheOldSeed) {
  test::TempDir dir;
  test::WriteFile(dir.file("v2"), MakeSeed(2, "title", "desc", kTwoFiles));
  // A version 1 seed with an empty title and one file dated 0, so every field checked below
  // differs from the version 2 seed loaded first.
  test::WriteFile(dir.file("v1"), MakeSeed(1, "", "", {{"old", 7, 0, {"http://b.test/9"}}}));
  ComPtr<Tseedread> reader = Tseedread::Create();
  ASSERT_EQ(reader->LoadSeed(dir.file("v2").c_str()), 0);
  ASSERT_EQ(reader->LoadSeed(dir.file("v1").c_str()), 0);
  EXPECT_EQ(reader->Title(), "");
  EXPECT_EQ(reader->Description(), "");
  ASSERT_EQ(reader->Content().files.size(), 1u);
  EXPECT_EQ(reader->GetFileRecord(0)->date, 0);
}

TEST(Tseedread, HttpAddressesAreFetchedWhateverTheCaseOfTheScheme) {
  test::BlogParts blog;
  std::string url = blog.Page("/seeds/Mine.mirvanel", MakeSeed(2, "web", "", kTwoFiles));
  // Rewrites the scheme as HTTP to show that the scheme check ignores case.
  url.replace(0, 4, "HTTP");
  ComPtr<Tseedread> reader = Tseedread::Create();
  ASSERT_EQ(reader->LoadSeed(url.c_str()), 0) << reader->LastError();
  EXPECT_EQ(reader->Title(), "web");
  // The load sends exactly one GET, for the seed's path.
  EXPECT_EQ(blog.Requests(), std::vector<std::string>{"GET /seeds/Mine.mirvanel"});
}

TEST(Tseedread, HttpRepliesAreJudgedByTheirBody) {
  test::BlogParts blog;
  std::string seed = MakeSeed(2, "", "", kTwoFiles);
  // A seed body is accepted even under status 404; a non-seed page, a body past kSeedMaxBytes and
  // a refused connection fail, the last two with the truncated text.
  struct Case {
    const char* what;
    std::string url;
    std::int32_t result;
    std::string_view error;
  } cases[] = {
      {"a seed under another status", blog.Page("/odd", seed, 404), 0, ""},
      {"an error page", blog.url("/nothing"), 1, kSeedNotSeedText},
      {"a body past the cap", blog.Page("/big", seed + std::string(kSeedMaxBytes, 'x')), 1, kSeedTruncatedText},
      {"no server at all", "http://127.0.0.1:" + std::to_string(test::FreePort()) + "/s", 1, kSeedTruncatedText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ComPtr<Tseedread> reader = Tseedread::Create();
    EXPECT_EQ(reader->LoadSeed(c.url.c_str()), c.result);
    // Error text is checked only for failing loads.
    if (c.result) {
      EXPECT_EQ(reader->LastError(), c.error);
    }
  }
}

}  // namespace
}  // namespace mirvanel
