// Fetching a seed from an http address. The body is capped like a seed file
// on disk, so a large page never fills memory.
#pragma once

#include <string>

namespace mirvanel {

class SeedPartClient;

struct SeedFetchResult {
  int status = 0;     // 0 when no reply came
  std::string body;   // empty when the body ran past the cap
};

SeedFetchResult FetchSeed(const std::string& url);
// Through the caller's client, so another thread can abort the fetch.
SeedFetchResult FetchSeed(const std::string& url, SeedPartClient& client);

}  // namespace mirvanel
