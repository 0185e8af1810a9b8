// The demo seed shipped beside the program describes the files the demo blog
// serves, and every file downloads from its parts byte for byte.
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "common/SeedFormat.h"
#include "engine/SeedPartClient.h"
#include "engine/Tseedread.h"
#include "tests/support/TestSupport.h"
#include "tools/testblog/DemoFiles.h"
#include "tools/testblog/TestBlog.h"

namespace mirvanel {
namespace {

// Compares the seed file shipped on disk with a fresh DemoSeed built for the fixed demo port, so a
// change to the demo files or the seed format that is not written back into the shipped file fails
// here.
TEST(DemoSeed, TheShippedSeedPointsAtTheDemoBlogsPort) {
  std::ifstream in(MIRVANEL_DEMO_SEED_FILE, std::ios::binary);
  ASSERT_TRUE(in) << MIRVANEL_DEMO_SEED_FILE;
  const std::string shipped((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(shipped, testblog::DemoSeed("http://127.0.0.1:" + std::to_string(testblog::kDemoBlogPort) + "/"));
}

TEST(DemoSeed, EveryFileDownloadsFromTheDemoBlogByteForByte) {
  testblog::TestBlog blog;
  testblog::AddDemoFiles(blog);
  ASSERT_TRUE(blog.Start());
  test::TempDir dir;
  const std::string path = dir.file("demo.mirvanel");
  {
    // The inner scope closes the stream, so the seed is flushed to disk before LoadSeed reads it.
    std::ofstream out(path, std::ios::binary);
    out << testblog::DemoSeed(blog.Url("/"));
  }
  auto seed = Tseedread::Create();
  // LoadSeed returns 0 on success; otherwise LastError is printed to say why.
  ASSERT_EQ(seed->LoadSeed(path.c_str()), 0) << seed->LastError();
  const auto& files = testblog::DemoFiles();
  ASSERT_EQ(seed->GetFileCount(), static_cast<int>(files.size()));
  EXPECT_FALSE(seed->Description().empty());
  bool someFileHasSeveralParts = false;
  // Files are matched by index, so the seed must list them in the same order as DemoFiles.
  for (std::size_t i = 0; i < files.size(); ++i) {
    const SeedEntry* entry = seed->GetFileRecord(static_cast<int>(i));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->name, files[i].name);
    EXPECT_EQ(entry->size, static_cast<std::int64_t>(files[i].bytes.size()));
    EXPECT_EQ(entry->partCount, static_cast<int>(entry->parts.size()));
    someFileHasSeveralParts |= entry->parts.size() > 1;
    std::string got;
    // Each part's body is appended in the listed order, so got equals the file only if the parts
    // cover it in sequence with no gaps or overlaps.
    for (const std::string& address : entry->parts) {
      SeedPartClient client;
      const PartReply reply = client.Get(address, -1, -1, nullptr, [&](const char* data, std::size_t size) {
        got.append(data, size);
        return true;
      });
      EXPECT_EQ(reply.status, 200) << address;
    }
    EXPECT_EQ(got, files[i].bytes) << entry->name;
  }
  // At least one file must span several parts, or the joining of parts above is never tested.
  EXPECT_TRUE(someFileHasSeveralParts);
  // A part past the last answers 404, not the file again.
  SeedPartClient client;
  EXPECT_EQ(client.Get(blog.Url("/demo/0/1"), -1, -1, nullptr, [](const char*, std::size_t) { return true; }).status,
            404);
}

}  // namespace
}  // namespace mirvanel
