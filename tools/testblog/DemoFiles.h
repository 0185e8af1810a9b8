// The demo blog's files: a few small files that the blog of
// `scripts/run --demo` serves at fixed addresses, and the seed that describes
// them ("알맹이데모.mirvanel", made at build time beside the program), so a
// newcomer can open the demo seed and download from it.
#pragma once

#include <string>
#include <vector>

#include "common/PluginRecords.h"

namespace mirvanel::testblog {

class TestBlog;

// The port scripts/run gives the demo blog when it is free; the shipped seed
// points there.
inline constexpr int kDemoBlogPort = 47560;

struct DemoFile {
  std::string name;
  std::string bytes;
  std::size_t partSize;  // the file is served in parts of this many bytes
  TDateTime date;
};

const std::vector<DemoFile>& DemoFiles();

// "GET"/"HEAD /demo/<file>/<part>" (numbers from 0): that part's bytes.
void AddDemoFiles(TestBlog& blog);

// The seed of DemoFiles() with its parts at baseUrl ("http://host:port/").
std::string DemoSeed(const std::string& baseUrl);

}  // namespace mirvanel::testblog
