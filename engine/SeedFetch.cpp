/*
 * Fetches a seed page whole into memory. It refuses the page once the announced length, or the
 * bytes received, pass kSeedMaxBytes.
 */
#include "engine/SeedFetch.h"

#include "common/SeedFormat.h"
#include "engine/SeedPartClient.h"

namespace mirvanel {

SeedFetchResult FetchSeed(const std::string& url) {
  SeedPartClient client;
  return FetchSeed(url, client);
}

SeedFetchResult FetchSeed(const std::string& url, SeedPartClient& client) {
  SeedFetchResult result;
  bool tooLarge = false;
  PartReply reply = client.Get(
      url, -1, -1, [](int, std::int64_t length) { return length <= kSeedMaxBytes; },
      [&](const char* data, std::size_t size) {
        if (static_cast<std::int64_t>(result.body.size() + size) > kSeedMaxBytes) {
          tooLarge = true;
          return false;
        }
        result.body.append(data, size);
        return true;
      });
  result.status = reply.status;
  // Either cap leaves the body empty, so a cut page never comes back as a seed.
  if (tooLarge || (reply.contentLength > kSeedMaxBytes)) result.body.clear();
  return result;
}

}  // namespace mirvanel
