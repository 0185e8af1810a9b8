// Fetching a seed from an http address. The body is capped like a seed file
// on disk, so a large page never fills memory.
#pragma once

#include <string>

namespace mirvanel {

struct SeedFetchResult {
  int status = 0;     // 0 when no reply came
  std::string body;   // empty when the body ran past the cap
};

SeedFetchResult FetchSeed(const std::string& url);

}  // namespace mirvanel
