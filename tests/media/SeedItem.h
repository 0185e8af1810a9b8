// A stored file as the player gets it: cut into parts on the test blog, listed
// in a seed file, served by the local seed server on a free loopback port.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/TSimpleConfig.h"
#include "engine/TTCPHttpDaemon.h"
#include "tests/seeds/BlogParts.h"
#include "tests/support/TestSupport.h"

namespace mirvanel::test {

class SeedItem {
public:
  // stalledPart >= 0: that part's address takes the request and never answers.
  SeedItem(const std::string& name, const std::string& bytes, int parts, int stalledPart = -1);
  ~SeedItem();

  const std::string& address() const { return address_; }
  std::int64_t size() const { return size_; }
  BlogParts& blog() { return *blog_; }

private:
  TempDir dir_;
  std::unique_ptr<BlogParts> blog_;
  TSimpleConfig config_;
  std::unique_ptr<TTCPHttpDaemon> server_;
  std::string address_;
  std::int64_t size_ = 0;
};

}  // namespace mirvanel::test
