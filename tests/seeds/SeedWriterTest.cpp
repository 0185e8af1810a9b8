/*
 * Tests WriteSeed against a fake host that records progress, current names, errors and preview
 * notices, and answers post lookups and attachment resolution from maps. The fixture fills those
 * maps: post 10 has direct addresses, and post 11 has marks that the attachments map turns into
 * addresses. Each test sets request.files, and sometimes addresses or preview, then calls
 * WriteSeed. It then compares the output file with bytes built by MakeSeed or SeedBytes and checks
 * what the host recorded. The failure cases copy the host so that each case starts from the same
 * state.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <map>

#include "engine/SeedWriter.h"
#include "tests/seeds/SeedFixture.h"
#include "tests/support/TestSupport.h"

namespace mirvanel {
namespace {

using test::FixtureFile;
using test::MakeSeed;

// Index posts by post id: final addresses, or attachment marks of an older post.
struct FakePost {
  std::vector<std::string> addresses;
  // Handed back through fromFileLinks; the fixture sets it false only for posts whose addresses
  // are marks rather than final addresses.
  bool fileLinks = true;
};

class FakeWriterHost : public SeedWriterHost {
public:
  std::map<std::string, FakePost> posts;
  std::map<std::string, std::string> attachments;  // mark -> address
  bool previewCancel = true;
  int terminateAfterNames = -1;  // Terminated() turns true once this many names were set

  // total stays -1 until SetProgressTotal is called, and done sums every AddProgress delta.
  std::int64_t total = -1, done = 0;
  std::vector<std::string> names;
  bool error = false;
  std::string errorText;
  std::vector<std::string> notices;
  // Counts LookUpParts calls, so a test can show that a pre-filled address list skips the lookup.
  int lookups = 0;

  // Compares against names.size(), so with terminateAfterNames set to 1 it turns true right after
  // the first SetCurrentName; -1 keeps it false throughout.
  bool Terminated() override { return terminateAfterNames >= 0 && static_cast<int>(names.size()) >= terminateAfterNames; }
  void SetProgressTotal(std::int64_t t) override { total = t; }
  void AddProgress(std::int64_t d) override { done += d; }
  void SetCurrentName(const std::string& n) override { names.push_back(n); }
  void SetError(bool e, const std::string& t) override {
    error = e;
    errorText = t;
  }
  // An unknown post id returns the error text that the failure test expects in SetError; an empty
  // string means success, and out and fromFileLinks are set only then.
  std::string LookUpParts(const SeedSourceFile& f, std::vector<std::string>& out, bool& fromFileLinks) override {
    ++lookups;
    auto it = posts.find(f.postId);
    if (it == posts.end()) return "(404) post not found";
    out = it->second.addresses;
    fromFileLinks = it->second.fileLinks;
    return {};
  }
  // Returns false and leaves address untouched for a mark missing from the map, which the
  // bad-address case relies on.
  bool ResolveAttachment(const std::string& mark, std::string& address) override {
    auto it = attachments.find(mark);
    if (it == attachments.end()) return false;
    address = it->second;
    return true;
  }
  bool PreviewCancelOn() override { return previewCancel; }
  void SendPreviewNotice(const std::string& text) override { notices.push_back(text); }
};

// Each test gets a fresh temp folder and host, and request.path points into that folder, so the
// folder listing in the failure test sees only the output file.
class SeedWriterTest : public ::testing::Test {
protected:
  SeedWriterTest() {
    host.posts["10"] = {{"http://b.test/a1", "http://b.test/a2"}, true};
    host.posts["11"] = {{"[##_1N|m1_##]", "[##_1N|m2_##]"}, false};
    host.attachments = {{"[##_1N|m1_##]", "http://b.test/m1"}, {"[##_1N|m2_##]", "http://b.test/m2"}};
    request.path = dir.file("out.mirvanel");
    request.title = "title";
    request.description = "desc";
  }
  SeedSourceFile File(const std::string& post, std::int32_t parts = 2) {
    // Size and date derive from the post id, so post "10" gives size 1010 and date 45010, matching
    // the expected records; parts defaults to 2, the length of each fixture post's list.
    return {"file" + post + ".bin", 1000 + std::stoll(post), 45000 + std::stod(post), parts, post};
  }
  test::TempDir dir;
  FakeWriterHost host;
  SeedWriteRequest request;
};

TEST_F(SeedWriterTest, WritesEveryFileWithItsLookedUpOrResolvedAddresses) {
  request.files = {File("10"), File("11")};
  ASSERT_EQ(WriteSeed(request, host), SeedWriteOutcome::Saved);
  std::vector<FixtureFile> expected = {
      {"file10.bin", 1010, 45010, {"http://b.test/a1", "http://b.test/a2"}},
      {"file11.bin", 1011, 45011, {"http://b.test/m1", "http://b.test/m2"}},
  };
  EXPECT_EQ(test::ReadFile(request.path), MakeSeed(2, "title", "desc", expected));
  // Two files with two parts each give a progress total of 4, and all of it is reported done.
  EXPECT_EQ(host.total, 4);
  EXPECT_EQ(host.done, 4);
  EXPECT_EQ(host.names, (std::vector<std::string>{"file10.bin", "file11.bin"}));
  EXPECT_FALSE(host.error);
}

TEST_F(SeedWriterTest, APreFilledListIsWrittenWithoutALookup) {
  // The catalogue claims 3 parts but only two addresses are supplied, yet the write succeeds,
  // unlike the looked-up case with a differing count in the failure test.
  request.files = {File("99", 3)};
  request.addresses = {"http://s.test/1", "http://s.test/2"};
  ASSERT_EQ(WriteSeed(request, host), SeedWriteOutcome::Saved);
  EXPECT_EQ(host.lookups, 0);
  // The catalogue's part count is written as it is.
  std::string bytes = test::ReadFile(request.path);
  // Spelled out field by field: a leading U32, the version 2 that MakeSeed also takes, title,
  // description, file count, then each file's scrambled name, size, date, part count and scrambled
  // addresses.
  std::string expected = test::SeedBytes()
                             .U32(60487).I32(2).Str("title").Str("desc").I32(1)
                             .Scrambled("file99.bin").I64(1099).F64(45099).I32(3)
                             .Scrambled("http://s.test/1").Scrambled("http://s.test/2")
                             .bytes();
  EXPECT_EQ(bytes, expected);
}

TEST_F(SeedWriterTest, APreviewOfAnOlderPostIsGivenUpOnlyWhenTheSettingSaysSo) {
  request.files = {File("11")};
  // With preview on, post 11, whose parts come back as marks, makes WriteSeed send the cancel
  // notice and write nothing while PreviewCancelOn is true.
  request.preview = true;
  EXPECT_EQ(WriteSeed(request, host), SeedWriteOutcome::Cancelled);
  EXPECT_EQ(host.notices, std::vector<std::string>{std::string(kSeedPreviewCancelText)});
  EXPECT_FALSE(test::ReadFile(request.path).size());

  // The same request with the setting off goes ahead and sends no notice.
  host.previewCancel = false;
  host.notices.clear();
  EXPECT_EQ(WriteSeed(request, host), SeedWriteOutcome::Saved);
  EXPECT_TRUE(host.notices.empty());
}

TEST_F(SeedWriterTest, FailuresAndCancelsLeaveAnExistingFileAlone) {
  struct Case {
    const char* what;
    std::vector<SeedSourceFile> files;
    int terminateAfterNames;
    SeedWriteOutcome outcome;
    std::string errorText;
  } cases[] = {
      {"lookup fails", {File("10"), File("404")}, -1, SeedWriteOutcome::Failed, "(404) post not found"},
      {"part count differs", {File("10", 3)}, -1, SeedWriteOutcome::Failed, std::string(kSeedPartCountDiffersText)},
      {"mark has no address", {File("12")}, -1, SeedWriteOutcome::Failed, std::string(kSeedBadAddressText)},
      {"terminated between files", {File("10"), File("11")}, 1, SeedWriteOutcome::Cancelled, ""},
  };
  // Post 12 pairs a resolvable mark with one absent from the attachments map, for the bad-address
  // case.
  host.posts["12"] = {{"[##_1N|m1_##]", "[##_1N|gone_##]"}, false};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Rewritten each round, so every case starts from an existing file whose contents must survive
    // the failed or cancelled write.
    test::WriteFile(request.path, "the user's old seed");
    // A copy, so the termination setting and any names or errors recorded in one case do not carry
    // into the next.
    FakeWriterHost h = host;
    h.terminateAfterNames = c.terminateAfterNames;
    request.files = c.files;
    EXPECT_EQ(WriteSeed(request, h), c.outcome);
    EXPECT_EQ(h.errorText, c.errorText);
    EXPECT_EQ(test::ReadFile(request.path), "the user's old seed");
    // and no temporary file is left beside it
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  }
}

// An empty file list still writes a complete seed holding only the header.
TEST_F(SeedWriterTest, NoFilesGiveTheHeaderAlone) {
  ASSERT_EQ(WriteSeed(request, host), SeedWriteOutcome::Saved);
  EXPECT_EQ(test::ReadFile(request.path), MakeSeed(2, "title", "desc", {}));
}

}  // namespace
}  // namespace mirvanel
