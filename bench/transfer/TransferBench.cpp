// Run by hand: build/bench/transfer_bench [--size MiB] [--split MiB]
//
// Uploads a file (256 MiB by default) with a 10 MiB split through the upload
// job and downloads it through the download job, against the test blog
// running as a separate process that keeps media on disk; then moves the same
// bytes by plain HTTP (a Base64 POST per part, a GET per part) through the
// same client as the baseline. Prints MiB/s of each, the ratios, and this
// process's peak memory.
//
// Goals: each ratio at least 0.8; peak memory at most 32 MiB + 3 x split,
// whatever the file size.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/Base64.h"
#include "common/TextHelpers.h"
#include "common/httpupload/THTTPSend2.h"
#include "engine/PartPlan.h"
#include "engine/TSimpleConfig.h"
#include "engine/Tdownload.h"
#include "engine/Tupload.h"
#include "engine/Txmlrpc.h"
#include "platform/MessageTarget.h"

extern char** environ;

namespace {

using namespace mirvanel;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

[[noreturn]] void Die(const std::string& why) {
  std::fprintf(stderr, "transfer_bench: %s\n", why.c_str());
  std::exit(1);
}

// The test blog as a child process; stopped with SIGTERM.
class BlogProcess {
public:
  explicit BlogProcess(const std::string& mediaFolder) {
    int out[2];
    if (pipe(out) != 0) Die("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> args = {MIRVANEL_TESTBLOG, "--port", "0", "--media", mediaFolder, "--category", "bench"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) Die("cannot start testblog");
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    // "testblog: XML-RPC at http://127.0.0.1:PORT/ (user user)"
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    const std::size_t at = line.find("http://");
    if (at == std::string::npos) Die("testblog said: " + line);
    url_ = line.substr(at, line.find(' ', at) - at);
  }
  ~BlogProcess() {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  const std::string& Url() const { return url_; }

private:
  pid_t pid_ = -1;
  std::string url_;
};

void WriteTestFile(const std::string& path, std::int64_t size) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) Die("cannot write " + path);
  std::vector<char> block(1 << 20);
  std::uint32_t x = 12345;
  for (std::int64_t done = 0; done < size;) {
    for (auto& b : block) {
      x = x * 1664525u + 1013904223u;
      b = static_cast<char>(x >> 24);
    }
    const auto n = static_cast<std::size_t>(std::min<std::int64_t>(size - done, static_cast<std::int64_t>(block.size())));
    if (write(fd, block.data(), n) != static_cast<ssize_t>(n)) Die("short write");
    done += static_cast<std::int64_t>(n);
  }
  close(fd);
}

bool SameFiles(const std::string& a, const std::string& b) {
  std::unique_ptr<FILE, int (*)(FILE*)> fa(std::fopen(a.c_str(), "rb"), std::fclose), fb(std::fopen(b.c_str(), "rb"), std::fclose);
  if (!fa || !fb) return false;
  std::vector<char> ba(1 << 20), bb(1 << 20);
  for (;;) {
    const std::size_t na = std::fread(ba.data(), 1, ba.size(), fa.get());
    const std::size_t nb = std::fread(bb.data(), 1, bb.size(), fb.get());
    if (na != nb || std::memcmp(ba.data(), bb.data(), na) != 0) return false;
    if (na == 0) return true;
  }
}

// The part addresses of an index post, read from its "<filelink>" list.
std::vector<std::string> PartAddresses(const std::string& api, const std::string& postid) {
  Txmlrpc codec;
  codec.BeginRequest("metaWeblog.getPost");
  codec.AddParam(postid, kXmlString);
  codec.AddParam("user", kXmlString);
  codec.AddParam("password", kXmlString);
  codec.EndRequest();
  httpupload::THTTPSend2 http;
  http.Document = codec.Request();
  http.MimeType = "text/xml";
  http.HTTPMethod("POST", api);
  codec.ParseResponse(http.Document, Txmlrpc::kStructMode);
  std::string list;
  GetBetween(codec.GetValue("description"), "<filelink>", "</filelink>", list);
  std::vector<std::string> entries, out;
  SplitString(list, entries, '|');
  for (const auto& e : entries) {
    std::string address;
    if (Base64Decode(e, address)) out.push_back(address);
  }
  return out;
}

// Every part's bytes as Base64 in a plain POST. The body is the same media
// request the job sends, so the blog does the same work for both and the
// ratio shows what the job itself costs.
bool PlainPost(const std::string& url, const std::string& path, std::int64_t size, std::int64_t split) {
  Txmlrpc codec;
  codec.BeginRequest("metaWeblog.newMediaObject");
  codec.AddParam("1", kXmlString);
  codec.AddParam("user", kXmlString);
  codec.AddParam("password", kXmlString);
  codec.AddMember("bits", "@", kXmlBase64);
  codec.AddMember("name", "plainpost.tmp", kXmlString);
  codec.EndStruct();
  codec.EndRequest();
  const std::string& request = codec.Request();
  const std::string head = request.substr(0, request.find('@'));
  const std::string tail = request.substr(request.find('@') + 1);
  httpupload::THTTPSend2 http;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  std::vector<char> block(1048575);  // a multiple of 3: the pieces join into one Base64 text
  bool ok = fd >= 0;
  for (std::int64_t start = 0; ok && start < size; start += split) {
    const std::int64_t part = PartPlan::PartSize(size, start, split);
    http.Clear();
    http.Reset();
    http.UploadMode = true;
    http.UploadLength = static_cast<std::int64_t>(head.size() + tail.size()) + PartPlan::Base64Length(part);
    http.MimeType = "text/xml";
    http.OnUploadBody = [&](HttpClientCore& c, bool& abort) {
      if (!c.Sock->SendString(head, c.Timeout)) {
        abort = true;
        return;
      }
      for (std::int64_t done = 0; done < part;) {
        const auto n = static_cast<std::size_t>(std::min<std::int64_t>(part - done, static_cast<std::int64_t>(block.size())));
        if (pread(fd, block.data(), n, start + done) != static_cast<ssize_t>(n)) {
          abort = true;
          return;
        }
        const std::string text = Base64Encode(std::string_view(block.data(), n));
        if (!c.Sock->SendString(text, c.Timeout)) {
          abort = true;
          return;
        }
        done += static_cast<std::int64_t>(n);
      }
      if (!c.Sock->SendString(tail, c.Timeout)) abort = true;
    };
    ok = http.HTTPMethod("POST", url) && http.ResultCode == 200;
    codec.ParseResponse(http.Document, Txmlrpc::kStructMode);
    ok = ok && !codec.Fault();
  }
  if (fd >= 0) close(fd);
  return ok;
}

// A GET of every part into one file.
bool PlainGet(const std::vector<std::string>& parts, const std::string& path) {
  httpupload::THTTPSend2 http;
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  bool ok = fd >= 0;
  for (const auto& address : parts) {
    if (!ok) break;
    http.Clear();
    http.Reset();
    http.BodyToCaller = true;
    http.Sock->OnDataReceived = [&](net::TcpSocket&, const char* data, std::int64_t n) {
      if (write(fd, data, static_cast<std::size_t>(n)) != n) ok = false;
    };
    ok = http.HTTPMethod("GET", address) && http.ResultCode == 200 && ok;
    http.Sock->OnDataReceived = nullptr;
  }
  if (fd >= 0) close(fd);
  return ok;
}

double PeakMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // KiB on Linux
}

}  // namespace

int main(int argc, char** argv) {
  std::int64_t sizeMiB = 256;
  std::int32_t splitMiB = 10;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--size") == 0) sizeMiB = std::atoll(argv[i + 1]);
    else if (std::strcmp(argv[i], "--split") == 0) splitMiB = std::atoi(argv[i + 1]);
  }
  const std::int64_t size = sizeMiB * PartPlan::kMiB;
  const std::int64_t split = PartPlan::SplitBytes(splitMiB);

  const char* tmp = std::getenv("TMPDIR");
  std::string base = std::string(tmp && *tmp ? tmp : "/tmp") + "/mirvanel-transfer-bench.XXXXXX";
  std::vector<char> folderName(base.begin(), base.end());
  folderName.push_back('\0');
  if (!mkdtemp(folderName.data())) Die(std::string("mkdtemp: ") + std::strerror(errno));
  const std::string dir = folderName.data();
  std::filesystem::create_directories(dir + "/media");
  std::filesystem::create_directories(dir + "/down");

  // Limits so high they never bind, read the way the program reads them.
  const std::string ini = dir + "/config.ini";
  {
    FILE* f = std::fopen(ini.c_str(), "w");
    if (!f) Die("cannot write config.ini");
    std::fputs("[config]\nc_throttleupload=1000000\nc_throttledownload=1000000\n", f);
    std::fclose(f);
  }
  TSimpleConfig& settings = TSimpleConfig::Instance();
  settings.Load(ini);

  const std::string source = dir + "/source.bin";
  WriteTestFile(source, size);
  {
    BlogProcess blog(dir + "/media");
    const std::string api = blog.Url();
    TtransAccount account{api + "login", "1", api, "user", "password"};

    std::string postid, failure;
    auto target = std::make_shared<ThreadMessageTarget>([&](unsigned message, WParam job, LParam) -> LResult {
      if (message == kMsgUploadDone || message == kMsgDownloadItem) {
        const auto record = reinterpret_cast<Ttransbase*>(job)->Record().Snapshot();
        if (record.error) failure = record.errorText;
        if (message == kMsgUploadDone) postid = record.postId;
      }
      return 0;
    });

    auto t0 = Clock::now();
    {
      Tupload up(account, splitMiB);
      up.SetTarget(target);
      up.SetPaths({source});
      up.SetCategory("1", "bench");
      up.Start();
      up.Join();
    }
    const double upSeconds = Seconds(t0);
    if (!failure.empty() || postid.empty()) Die("upload failed: " + failure);

    t0 = Clock::now();
    {
      Tdownload down(account);
      down.SetTarget(target);
      Tfilerec file;
      file.filename = "copy.bin";
      file.size = size;
      file.postid = postid;
      down.AddFile(file);
      down.SetTargetFolder(dir + "/down");
      down.Start();
      down.Join();
    }
    const double downSeconds = Seconds(t0);
    target->stop();
    if (!failure.empty()) Die("download failed: " + failure);
    if (!SameFiles(source, dir + "/down/copy.bin")) Die("the downloaded file differs");

    t0 = Clock::now();
    if (!PlainPost(api, source, size, split)) Die("plain POST failed");
    const double postSeconds = Seconds(t0);

    const auto parts = PartAddresses(api, postid);
    t0 = Clock::now();
    if (!PlainGet(parts, dir + "/down/plain.bin")) Die("plain GET failed");
    const double getSeconds = Seconds(t0);
    if (!SameFiles(source, dir + "/down/plain.bin")) Die("the plain GET differs");

    const double mib = static_cast<double>(size) / PartPlan::kMiB;
    std::printf("file %lld MiB, split %d MiB, %zu parts\n", static_cast<long long>(sizeMiB), splitMiB, parts.size());
    std::printf("upload job:   %8.1f MiB/s\n", mib / upSeconds);
    std::printf("plain POST:   %8.1f MiB/s\n", mib / postSeconds);
    std::printf("download job: %8.1f MiB/s\n", mib / downSeconds);
    std::printf("plain GET:    %8.1f MiB/s\n", mib / getSeconds);
    std::printf("upload ratio (job / plain POST): %.2f (goal >= 0.8)\n", postSeconds / upSeconds);
    std::printf("download ratio (job / plain GET): %.2f (goal >= 0.8)\n", getSeconds / downSeconds);
  }
  const double goal = 32.0 + 3.0 * static_cast<double>(splitMiB);
  std::printf("peak memory: %.1f MiB (goal <= %.0f MiB)\n", PeakMiB(), goal);
  std::filesystem::remove_all(dir);
  return 0;
}
