// Seeds from web addresses: a server that never answers is left as soon as
// another thread aborts the reader's client; https works like http.
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "common/SeedFormat.h"
#include "engine/SeedPartClient.h"
#include "engine/Tseedread.h"
#include "tests/support/TestSupport.h"
#include "tests/wire/ScriptedServer.h"
#include "tools/testblog/TestBlog.h"

namespace mirvanel {
namespace {

TEST(WebSeed, AnAbortFromAnotherThreadEndsAStalledFetch) {
  testblog::TestBlog blog;
  ASSERT_TRUE(blog.Start());
  // Only the next request stalls; since the server never replies, the abort must come from
  // outside.
  blog.StallNext(1);
  auto seed = Tseedread::Create();
  SeedPartClient client;
  const std::string url = blog.Url("/attachment/1/silent.mirvanel");
  const auto start = std::chrono::steady_clock::now();
  // Sleeping first lets LoadSeedWith reach its blocking read before the client is aborted.
  std::thread aborter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    client.Abort();
  });
  const std::int32_t result = seed->LoadSeedWith(url.c_str(), client);
  aborter.join();
  EXPECT_EQ(result, 1);
  EXPECT_FALSE(seed->LastError().empty());
  // The elapsed bound shows the abort, not a timeout, ended the wait; result 1 with a non-empty
  // error is the usual failure.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST(WebSeed, TheCallersClientFetchesLikeTheReadersOwn) {
  testblog::TestBlog blog;
  ASSERT_TRUE(blog.Start());
  // A seed with a title and a Korean description, stored as a media object whose address both
  // readers fetch.
  SeedImage image("http://site/", "설명", 0);
  std::string url;
  blog.WithState([&](testblog::BlogState& s) { url = blog.StoreMedia(s, "a.mirvanel", image.Bytes()).url; });
  SeedPartClient client;
  auto viaClient = Tseedread::Create();
  ASSERT_EQ(viaClient->LoadSeedWith(url.c_str(), client), 0) << viaClient->LastError();
  auto own = Tseedread::Create();
  ASSERT_EQ(own->LoadSeed(url.c_str()), 0);
  // Equal titles show the caller's client and LoadSeed's own one read the same bytes.
  EXPECT_EQ(viaClient->Title(), own->Title());
  EXPECT_EQ(viaClient->Description(), "설명");
}

// The certificate is the wire tests' self-signed one for 127.0.0.1, trusted
// here alone.
TEST(WebSeed, AnHttpsAddressIsFetchedOverTls) {
  SeedImage image("", "https", 0);
  const std::string body = image.Bytes();
  // Answers the one connection with an HTTP/1.0 reply whose Content-Length matches the seed image,
  // after reading the request.
  test::ScriptedServer server(
      [&](test::ScriptedServer& s, net::TcpSocket& c) {
        test::RawRequest r;
        if (s.ReadRequest(c, r))
          c.SendString("HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
      },
      true, MIRVANEL_WIRE_CERTS "/loopback.pem", MIRVANEL_WIRE_CERTS "/loopback.key");
  // SSL_CERT_FILE points at the loopback certificate only while trust lives.
  test::ScopedEnv trust("SSL_CERT_FILE", MIRVANEL_WIRE_CERTS "/loopback.pem");
  const std::string url = "https://127.0.0.1:" + std::to_string(server.Port()) + "/a.mirvanel";
  SeedPartClient client;
  auto seed = Tseedread::Create();
  ASSERT_EQ(seed->LoadSeedWith(url.c_str(), client), 0) << seed->LastError();
  EXPECT_EQ(seed->Description(), "https");
  // One request means the seed came over TLS in a single fetch, without a retry.
  ASSERT_EQ(server.Requests().size(), 1u);
}

}  // namespace
}  // namespace mirvanel
