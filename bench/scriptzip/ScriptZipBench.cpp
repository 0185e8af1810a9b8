// bench_scriptzip [MiB] [--zip64]
// Times zip (level 9), unzip and gzip (level 6) of one file of MiB mebibytes
// (default 256) through a script's zip object with a ZipOnProgress hook, and
// through plain minizip and zlib loops with the same block sizes. The goal:
// each script figure at least 0.8 of the plain one (plain time / script time).
// --zip64 adds a round trip of a 5 GiB sparse file (zip64 entry, read back
// through the CRC check).
#include <fcntl.h>
#include <unistd.h>
#include <unzip.h>
#include <zip.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/MessageTarget.h"
#include "plugin/javascript/core/TJSLibrary.h"
#include "plugin/javascript/core/Tjob.h"
#include "plugin/javascript/util/ScriptUtilGlobals.h"

using namespace mirvanel;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Words drawn at random: compresses about as well as ordinary text.
void MakeInput(const std::string& path, std::size_t bytes) {
  // Seed 7 makes the input the same on every run. Each chunk grows by whole words until it reaches
  // at least 1 MiB, and the final write is cut to the bytes that remain, so the file is exactly
  // bytes long. The Korean words take several bytes each in UTF-8.
  static const char* const kWords[] = {"blog ", "파일 ", "part ", "seed ", "mirvanel ", "업로드 ", "index ", "zip\n"};
  std::mt19937 gen(7);
  FILE* f = std::fopen(path.c_str(), "wb");
  std::string chunk;
  while (bytes > 0) {
    chunk.clear();
    while (chunk.size() < (1 << 20)) chunk += kWords[gen() % 8];
    std::size_t n = std::min(bytes, chunk.size());
    std::fwrite(chunk.data(), 1, n, f);
    bytes -= n;
  }
  std::fclose(f);
}

// Deflates the file at level 9 with a raw stream (-MAX_WBITS) into one entry named data.txt,
// reading 8192 bytes at a time. Opening and closing the archive are part of the time.
double PlainZip(const std::string& src, const std::string& zipPath) {
  auto start = Clock::now();
  zipFile zf = zipOpen64(zipPath.c_str(), APPEND_STATUS_CREATE);
  zip_fileinfo zi{};
  zipOpenNewFileInZip4_64(zf, "data.txt", &zi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9, 0, -MAX_WBITS,
                          DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, 0, 0, 0);
  int fd = ::open(src.c_str(), O_RDONLY);
  std::vector<char> buf(8192);
  ssize_t n;
  while ((n = ::read(fd, buf.data(), buf.size())) > 0) zipWriteInFileInZip(zf, buf.data(), static_cast<unsigned>(n));
  ::close(fd);
  zipCloseFileInZip(zf);
  zipClose(zf, nullptr);
  return Seconds(start);
}

// Extracts only the first entry in 8192-byte reads. It stops at the end of the data, at a read
// error or at a short write.
double PlainUnzip(const std::string& zipPath, const std::string& target) {
  auto start = Clock::now();
  unzFile uf = unzOpen64(zipPath.c_str());
  unzGoToFirstFile(uf);
  unzOpenCurrentFile(uf);
  int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char> buf(8192);
  int n;
  while ((n = unzReadCurrentFile(uf, buf.data(), static_cast<unsigned>(buf.size()))) > 0)
    if (::write(fd, buf.data(), static_cast<std::size_t>(n)) != n) break;
  ::close(fd);
  unzCloseCurrentFile(uf);
  unzClose(uf);
  return Seconds(start);
}

// The mode "wb6" writes at level 6, reading the source in 16384-byte blocks.
double PlainGzip(const std::string& src, const std::string& target) {
  auto start = Clock::now();
  int fd = ::open(src.c_str(), O_RDONLY);
  gzFile gz = gzopen(target.c_str(), "wb6");
  std::vector<char> buf(16384);
  ssize_t n;
  while ((n = ::read(fd, buf.data(), buf.size())) > 0) gzwrite(gz, buf.data(), static_cast<unsigned>(n));
  gzclose(gz);
  ::close(fd);
  return Seconds(start);
}

// Runs the script and gives the lines it wrote.
std::vector<std::string> RunScript(const std::string& body) {
  std::vector<std::string> lines;
  ThreadMessageTarget window([&](unsigned message, WParam, LParam lParam) -> LResult {
    if (message == kScriptLine) lines.push_back(reinterpret_cast<const char*>(lParam));
    return 0;
  });
  // The no-op deleter stops the shared_ptr from deleting the stack object window, so the job must
  // not keep it beyond this function.
  std::shared_ptr<MessageTarget> target(&window, [](MessageTarget*) {});
  ScriptSetup setup;
  setup.addGlobals = [](TJSEngine& engine) { return ScriptUtilGlobals::Add(engine); };
  Tjob job(target, "var plug_zentrava = { init: function(blog) { " + body + " } };", std::string(), setup);
  job.Start();
  // The wait's result is not checked. The caller judges success by how many lines come back.
  job.waitFinished(std::chrono::hours(2));
  // Stops the target once the job has finished, before the collected lines are returned.
  window.stop();
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t mib = 256;
  bool zip64 = false;
  // Any argument other than --zip64 is read as the size in MiB, and std::stoul throws if it is not
  // a number.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--zip64") == 0)
      zip64 = true;
    else
      mib = std::stoul(argv[i]);
  }
  char tmpl[] = "/tmp/bench-scriptzip-XXXXXX";
  std::string dir = mkdtemp(tmpl);
  std::string src = dir + "/data.txt";
  MakeInput(src, mib << 20);
  if (!TJSLibrary::Init()) return 1;

  double plainZip = PlainZip(src, dir + "/plain.zip");
  double plainUnzip = PlainUnzip(dir + "/plain.zip", dir + "/plain.out");
  double plainGzip = PlainGzip(src, dir + "/plain.gz");

  // The script times each step with Date.now and writes the zip, unzip and gzip seconds, then the
  // hook count. The blocks counter goes up on each ZipOnProgress call, which returns 0.
  auto lines = RunScript(
      "var z = myutil.newzip(), blocks = 0;"
      "z.ZipOnProgress = function(kind, count, file) { blocks++; return 0; };"
      "var t = Date.now(); z.zipfile = '" + dir + "/script.zip'; z.addtozipfile('" + src + "', 'data.txt');"
      "z.zipfile = ''; document.writeln((Date.now() - t) / 1000);"
      "t = Date.now(); z.unzipfile = '" + dir + "/script.zip'; z.unzipallto('" + dir + "/out');"
      "document.writeln((Date.now() - t) / 1000);"
      "t = Date.now(); z.gzip_compress('" + src + "', '" + dir + "/script.gz', 6);"
      "document.writeln((Date.now() - t) / 1000); document.writeln(blocks);");
  if (lines.size() < 5) {
    std::fprintf(stderr, "script run failed\n");
    return 1;
  }
  // The figures are read from index 1, so the line that arrives first is not one of the script's
  // own four.
  double scriptZip = std::stod(lines[1]), scriptUnzip = std::stod(lines[2]), scriptGzip = std::stod(lines[3]);
  std::printf("%zu MiB, %s hook calls\n", mib, lines[4].c_str());
  std::printf("zip   plain %.2f s  script %.2f s  ratio %.2f\n", plainZip, scriptZip, plainZip / scriptZip);
  std::printf("unzip plain %.2f s  script %.2f s  ratio %.2f\n", plainUnzip, scriptUnzip, plainUnzip / scriptUnzip);
  std::printf("gzip  plain %.2f s  script %.2f s  ratio %.2f\n", plainGzip, scriptGzip, plainGzip / scriptGzip);

  if (zip64) {
    std::string sparse = dir + "/sparse.bin";
    int fd = ::open(sparse.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // ftruncate makes a 5 GiB file (5ll << 30 = 5368709120 bytes) with no data written, which
    // reads back as zeros.
    if (fd < 0 || ::ftruncate(fd, 5ll << 30) != 0) return 1;
    ::close(fd);
    auto round = RunScript(
        "var z = myutil.newzip(), t = Date.now(); z.zipfile = '" + dir + "/big.zip';"
        "var added = z.addtozipfile('" + sparse + "', 'sparse.bin'); z.zipfile = '';"
        "z.unzipfile = '" + dir + "/big.zip'; var size = 0;"
        "z.ZipOnListFile = function(name, time, ratio, usize, csize) { size = usize; };"
        "var listed = z.listunzfiles(); var read = z.unzipallto('WriteToMemStream');"
        "document.writeln(added + ' ' + listed + ' ' + read + ' ' + size + ' ' + (Date.now() - t) / 1000);");
    // The script's one line sits at index 1, as it does for the first run.
    std::printf("zip64 5 GiB sparse: added listed read size seconds = %s\n", round.size() > 1 ? round[1].c_str() : "?");
  }
  // Removes the folder through the shell, with its path inside single quotes.
  std::string cleanup = "rm -rf '" + dir + "'";
  if (std::system(cleanup.c_str()) != 0) return 1;
  TJSLibrary::ShutDown();
  return 0;
}
