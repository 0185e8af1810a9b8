// demoseed OUT: writes the demo seed, its parts on the demo blog's port.
#include <cstdio>
#include <fstream>
#include <string>

#include "tools/testblog/DemoFiles.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: demoseed OUT\n");
    return 2;
  }
  using namespace mirvanel::testblog;
  const std::string seed = DemoSeed("http://127.0.0.1:" + std::to_string(kDemoBlogPort) + "/");
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(seed.data(), static_cast<std::streamsize>(seed.size()));
  return out ? 0 : 1;
}
