// bench_scriptinclude
// Times include expansion at its limits and reports the peak memory:
// - a diamond of 22 files, each including the next twice (millions of lines
//   were it expanded): goal under 1 s to the error, peak under 256 MiB;
// - a script just under the size limit (files of 1000 lines included over
//   and over, 15 MiB in all): goal under 1 s.
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "plugin/javascript/core/IncludeMap.h"

using namespace mirvanel;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

long PeakMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

void Write(const std::filesystem::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

void Run(const char* what, const std::string& main, const std::filesystem::path& dir, bool expectOk) {
  IncludeMap map;
  std::string posted;
  auto start = Clock::now();
  bool ok = map.expand(main, (dir / "main.js").string(), [&](int, const std::string& text) { posted = text; });
  double took = Seconds(start);
  std::printf("%-28s %s in %.3f s, %zu bytes expanded, peak %ld MiB (goal: under 1 s)%s%s\n", what,
              ok ? "expanded" : "refused", took, map.expandedText().size(), PeakMiB(), posted.empty() ? "" : "\n  ",
              posted.c_str());
  if (ok != expectOk) std::printf("  unexpected outcome\n");
}

}  // namespace

int main() {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("bench_scriptinclude." + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  for (int i = 0; i < 22; ++i) {
    const std::string n = std::to_string(i), next = std::to_string(i + 1);
    std::string text = "var d" + n + " = 1; // some text to make the line longer\n";
    for (int k = 0; k < 2 && i + 1 < 22; ++k) text += "/*include \"d" + next + ".js\"*/\n";
    Write(dir / ("d" + n + ".js"), text);
  }
  Run("diamond of 22 files", "/*include \"d0.js\"*/\n", dir, false);

  std::string lines;
  for (int i = 0; i < 1000; ++i) lines += "var x" + std::to_string(i) + " = 'a line of an ordinary library';\n";
  Write(dir / "lib.js", lines);
  std::string main;
  for (int i = 0; i < 300; ++i) main += "/*include \"lib.js\"*/\n";
  Run("300 includes of 1000 lines", main, dir, true);

  std::filesystem::remove_all(dir);
  return 0;
}
