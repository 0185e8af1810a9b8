// plugdetails <library>: asks one plug-in library for its details and writes
// them to standard output, for the options dialog. It runs as a process of
// its own so that a library that crashes while being asked takes only this
// process with it, and so that the library is loaded apart from the plug-ins
// the program runs. Exit code 0 with the details, 1 when the library gave
// none, 2 on wrong use.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/TPluginListInfo.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: plugdetails <library>\n");
    return 2;
  }
  const auto info = mirvanel::ReadPluginListInfo(argv[1]);
  if (!info) return 1;
  const std::string text = mirvanel::PluginListInfoText(*info);
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
  // The library's static destructors are no business of ours.
  _exit(written ? 0 : 1);
}
