// A seed read from a web server that never answers ends as soon as another
// thread aborts the reader's client, with the reader's usual failure.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "common/SeedFormat.h"
#include "engine/SeedPartClient.h"
#include "engine/Tseedread.h"
#include "tools/testblog/TestBlog.h"

namespace mirvanel {
namespace {

// The blog holds the next request without answering, so the fetch below can only end through the
// abort.
TEST(WebSeed, AnAbortFromAnotherThreadEndsAStalledFetch) {
  testblog::TestBlog blog;
  ASSERT_TRUE(blog.Start());
  blog.StallNext(1);
  auto seed = Tseedread::Create();
  SeedPartClient client;
  const std::string url = blog.Url("/attachment/1/silent.mirvanel");
  const auto start = std::chrono::steady_clock::now();
  // Waits 200 ms so the reader is already blocked in its fetch when Abort comes from this second
  // thread.
  std::thread aborter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    client.Abort();
  });
  // Result 1 is the reader's failure, as against 0 for a loaded seed in the test below.
  const std::int32_t result = seed->LoadSeedWith(url.c_str(), client);
  aborter.join();
  EXPECT_EQ(result, 1);
  EXPECT_FALSE(seed->LastError().empty());
  // Ten seconds bounds the run, so a fetch that waited out its own timeout instead of the abort
  // fails here.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST(WebSeed, TheCallersClientFetchesLikeTheReadersOwn) {
  testblog::TestBlog blog;
  ASSERT_TRUE(blog.Start());
  SeedImage image("http://site/", "설명", 0);
  std::string url;
  blog.WithState([&](testblog::BlogState& s) { url = blog.StoreMedia(s, "a.mirvanel", image.Bytes()).url; });
  SeedPartClient client;
  auto viaClient = Tseedread::Create();
  ASSERT_EQ(viaClient->LoadSeedWith(url.c_str(), client), 0) << viaClient->LastError();
  auto own = Tseedread::Create();
  ASSERT_EQ(own->LoadSeed(url.c_str()), 0);
  EXPECT_EQ(viaClient->Title(), own->Title());
  EXPECT_EQ(viaClient->Description(), "설명");
}

}  // namespace
}  // namespace mirvanel
