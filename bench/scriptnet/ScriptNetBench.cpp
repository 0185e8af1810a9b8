// Run by hand: build/bench/scriptnet_bench [--size MiB]
//
// Downloads a file (256 MiB by default) from the test blog with a script's
// myhttp.getfile whose SockOnWriteBuffer hook sees every block, then the same
// bytes with the plain client writing straight to a file. Prints MiB/s of
// each, the ratio and this process's peak memory.
//
// Goals: ratio at least 0.8; peak memory under 64 MiB.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "common/httpupload/THTTPSend2.h"
#include "platform/MessageTarget.h"
#include "plugin/javascript/core/ScriptNetObjects.h"
#include "plugin/javascript/core/TJSLibrary.h"
#include "plugin/javascript/core/Tjob.h"
#include "tools/testblog/TestBlog.h"

namespace {

using namespace mirvanel;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

[[noreturn]] void Die(const std::string& why) {
  std::fprintf(stderr, "scriptnet_bench: %s\n", why.c_str());
  std::exit(1);
}

// Runs a one-off script job with the network globals bound to http. The script's SockOnWriteBuffer
// hook only adds up the block lengths and returns 0, so the hook is called for every block of the
// getfile download. The time covers the job from Start to its finish, engine startup included.
double ScriptDownload(const std::string& url, const std::string& target, std::int64_t size) {
  Tmyhttp http;
  ScriptSetup setup;
  setup.addGlobals = [&](TJSEngine& engine) { return ScriptNetObjects::AddGlobals(engine, http); };
  std::string lastLine;
  std::mutex mutex;
  // For kScriptLine messages, lParam is read as the C string of the line the script wrote. The
  // last such line is kept under the mutex.
  auto window = std::make_shared<ThreadMessageTarget>([&](unsigned message, WParam, LParam lParam) -> LResult {
    if (message == kScriptLine) {
      std::lock_guard lock(mutex);
      lastLine = reinterpret_cast<const char*>(lParam);
    }
    return 0;
  });
  // url and target go inside single-quoted script strings, so they must contain no quote or
  // backslash.
  std::string script =
      "var plug_zentrava = { init: function(blog) {\n"
      "  var total = 0;\n"
      "  myhttp.SockOnWriteBuffer = function(data, length) { total += length; return 0; };\n"
      "  myhttp.getfile('" + url + "', '" + target + "');\n"
      "  document.writeln(total);\n"
      "  return true; } };\n";
  Tjob job(window, script, std::string(), setup);
  Clock::time_point start = Clock::now();
  // A job that fails to start, or is still running after ten minutes, ends the whole benchmark.
  if (!job.Start() || !job.waitFinished(std::chrono::minutes(10))) Die("the script did not finish");
  double seconds = Seconds(start);
  window->stop();
  // The file on disk must hold exactly the served size, for example 268435456 bytes for 256 MiB.
  if (std::filesystem::file_size(target) != static_cast<std::uintmax_t>(size)) Die("script download incomplete");
  return seconds;
}

// Sets BodyToCaller and writes each block that OnDataReceived passes straight to fd. Only the
// HTTPMethod call is timed.
double PlainDownload(const std::string& url, const std::string& target, std::int64_t size) {
  httpupload::THTTPSend2 http;
  int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) Die("cannot write " + target);
  http.BodyToCaller = true;
  http.Sock->OnDataReceived = [&](net::TcpSocket&, const char* data, std::int64_t n) {
    // Any partial write ends the benchmark.
    if (::write(fd, data, static_cast<std::size_t>(n)) != n) Die("short write");
  };
  Clock::time_point start = Clock::now();
  // A failed request, or any status other than 200, ends the run.
  if (!http.HTTPMethod("GET", url) || http.ResultCode != 200) Die("plain download failed");
  double seconds = Seconds(start);
  ::close(fd);
  // The size is checked after close, so every write has finished.
  if (std::filesystem::file_size(target) != static_cast<std::uintmax_t>(size)) Die("plain download incomplete");
  return seconds;
}

}  // namespace

// Only "--size N" is recognised, and a later one overrides an earlier one. A trailing "--size"
// with no value is ignored.
int main(int argc, char** argv) {
  std::int64_t mib = 256;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--size") == 0) mib = std::atoll(argv[i + 1]);
  // MiB to bytes, for example 256 << 20 = 268435456.
  const std::int64_t size = mib << 20;
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("scriptnet_bench." + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string source = (dir / "source.bin").string();
  {
    int fd = ::open(source.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string block(1 << 20, '\0');
    // Byte i is (i * 131) >> 5 cut to a char, so i = 1 gives 4 and i = 2 gives 8.
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 131 >> 5);
    // Writes mib blocks of 1 MiB, so the source file is exactly size bytes.
    for (std::int64_t i = 0; i < mib; ++i)
      if (::write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) Die("cannot write source");
    ::close(fd);
  }
  // The engine library must be ready before any Tjob is created.
  if (!TJSLibrary::Init()) Die("engine library");
  double script = 0, plain = 0;
  {
    // The blog lives only in this block, so it is destroyed before the engine library shuts down
    // and the folder is removed.
    testblog::TestBlog blog;
    // Serves the whole source file from offset 0 on every request.
    blog.RegisterHandler("GET", "/big", [&](testblog::TestBlog&, const testblog::HttpRequest&, testblog::HttpResponse& rs) {
      rs.bodyFile = source;
      rs.fileOffset = 0;
      rs.fileLength = size;
    });
    if (!blog.Start()) Die("test blog");
    const std::string url = blog.Url("/big");
    // Each side twice, in turns, so neither profits from a warmer cache.
    for (int round = 0; round < 2; ++round) {
      plain += PlainDownload(url, (dir / "plain.bin").string(), size);
      script += ScriptDownload(url, (dir / "script.bin").string(), size);
    }
  }
  TJSLibrary::ShutDown();
  std::filesystem::remove_all(dir);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Two rounds of each method, so the rate is 2 × mib divided by the summed seconds. For example,
  // 512 MiB in 2 s is 256 MiB/s.
  const double total = 2.0 * static_cast<double>(mib);
  std::printf("plain client   %8.1f MiB/s\n", total / plain);
  std::printf("myhttp + hook  %8.1f MiB/s\n", total / script);
  // Plain time divided by script time. For example, 4 s plain and 5 s script gives 0.8, which just
  // meets the goal.
  std::printf("ratio          %8.2f (goal >= 0.8)\n", plain / script);
  // ru_maxrss is in KiB on Linux, so dividing by 1024 gives MiB.
  std::printf("peak memory    %8.1f MiB (goal < 64)\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
  return 0;
}
