// Writes count values "software\race\<prefix><n>" = n under the local-machine
// root, one change at a time, as a second process beside the test would.
#include <cstdlib>
#include <string>

#include "common/RegistryHelpers.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  std::string prefix = argv[1];
  int count = std::atoi(argv[2]);
  for (int n = 0; n < count; ++n) {
    if (!mirvanel::WriteRegInteger(mirvanel::HKEY_LOCAL_MACHINE, "software\\race\\" + prefix + std::to_string(n), n))
      return 1;
  }
  return 0;
}
