/*
 * Serves one file as a seed for the engine. The bytes are split into parts on a BlogParts server,
 * and the seed image listing them is written to a temporary folder. A local HTTP daemon is then
 * started, and the address points it at that seed file. The destructor waits for the daemon, then
 * drops it, and only then drops the blog.
 */
#include "tests/media/SeedItem.h"

#include <unistd.h>

#include <algorithm>
#include <stdexcept>

#include "common/TextHelpers.h"
#include "engine/SeedFormat.h"
#include "tests/seeds/RawClient.h"

namespace mirvanel::test {

SeedItem::SeedItem(const std::string& name, const std::string& bytes, int parts, int stalledPart)
    : blog_(std::make_unique<BlogParts>()), size_(static_cast<std::int64_t>(bytes.size())) {
  SeedEntry entry{name, size_, parts, 0, {}};
  // This rounds up, so for example 10 bytes in 3 parts gives 4, 4 and 2. Clamping the start keeps
  // substr from throwing when the parts outrun the bytes.
  std::size_t partSize = (bytes.size() + parts - 1) / parts;
  for (int i = 0; i < parts; ++i) {
    std::string part = bytes.substr(std::min(bytes.size(), i * partSize), partSize);
    std::string url = blog_->Put(name + ".part" + std::to_string(i), part);
    entry.parts.push_back(i == stalledPart ? blog_->Stall() : url);
  }
  SeedImage image("media", "", 1);
  image.AddFile(entry);
  std::string seed = dir_.file("media.mirvanel");
  WriteFile(seed, image.Bytes());

  int port = FreePort();
  server_ = std::make_unique<TTCPHttpDaemon>(nullptr, port, config_);
  server_->Start();
  // Polls every 1 ms, up to 5000 times, until the daemon reports the chosen port, and throws if it
  // never does.
  for (int i = 0; i < 5000 && TTCPHttpDaemon::ServerPort() != port; ++i) usleep(1000);
  if (TTCPHttpDaemon::ServerPort() != port) throw std::runtime_error("seed server did not start");
  std::string encoded;
  URLEncode(seed, false, encoded);
  address_ = "http://127.0.0.1:" + std::to_string(port) + "/?num=1&seed=" + encoded;
}

SeedItem::~SeedItem() {
  // The daemon is waited on and released before the blog, whose part URLs it may still be
  // fetching.
  server_->Wait();
  server_.reset();
  blog_.reset();
}

}  // namespace mirvanel::test
