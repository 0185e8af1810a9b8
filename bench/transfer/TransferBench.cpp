// Run by hand: build/bench/transfer_bench [--size MiB] [--split MiB] [--rounds N]
//
// Measures the upload and download jobs against the benchmark's own minimal
// client (MinimalClient: a plain socket, OpenSSL's Base64), both talking to
// a server that only reads and answers (ReadingServer), so the figures are
// the client's. The minimal client posts byte-identical request bodies (the
// job's own text around the Base64, checked by hash at the server) and
// fetches the same parts. Job and baseline take turns over several rounds;
// each case runs in a process of its own, which gives its CPU time and peak
// memory. Then one upload and download with the throttle at 20 MiB/s, and
// one against the test blog (tools/testblog) as a separate process.
//
// Goals: upload with the throttle lifted at least 0.8 of the minimal client's
// speed at most 1.5x its CPU time; with the throttle at 20 MiB/s, upload and
// download at least 0.95 of that; the jobs' peak memory flat in file size.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "BlogProcess.h"
#include "MinimalClient.h"
#include "ReadingServer.h"
#include "common/Base64.h"
#include "engine/PartPlan.h"
#include "engine/TSimpleConfig.h"
#include "engine/Tdownload.h"
#include "engine/Tupload.h"
#include "platform/MessageTarget.h"

namespace {

using namespace mirvanel;
using namespace mirvanel::bench;

constexpr std::int32_t kUnbound = 1000000;  // MiB/s: a throttle that never binds
constexpr std::int32_t kThrottle = 20;       // the options dialog's highest limit

struct Bench {
  std::string dir, source;
  std::int64_t size = 0, split = 0;
  std::int32_t splitMiB = 0;
  std::int64_t Parts() const { return PartPlan::PartCount(size, split); }
  double MiB() const { return static_cast<double>(size) / PartPlan::kMiB; }
  double TextMiB() const { return static_cast<double>(Base64Length(size)) / PartPlan::kMiB; }
};

TtransAccount Account(const std::string& api) { return {api + "login", "1", api, "user", "password"}; }

// The failure text of a job's notices, and the post id of its upload.
class Notices {
public:
  Notices()
      : target_(std::make_shared<ThreadMessageTarget>([this](unsigned message, WParam job, LParam) -> LResult {
          if (message == kMsgUploadDone || message == kMsgDownloadItem) {
            const auto record = reinterpret_cast<Ttransbase*>(job)->Record().Snapshot();
            std::lock_guard lock(mutex_);
            if (record.error) failure_ = record.errorText;
            if (message == kMsgUploadDone) postid_ = record.postId;
          }
          return 0;
        })) {}
  ~Notices() { target_->stop(); }
  std::shared_ptr<ThreadMessageTarget> Target() const { return target_; }
  std::string Failure() {
    std::lock_guard lock(mutex_);
    return failure_;
  }
  std::string PostId() {
    std::lock_guard lock(mutex_);
    return postid_;
  }

private:
  std::mutex mutex_;
  std::string failure_, postid_;
  std::shared_ptr<ThreadMessageTarget> target_;
};

// The upload job; the post id it got is left in the file "postid".
bool RunUploadJob(const Bench& b, const std::string& api, std::int32_t throttle) {
  TSimpleConfig settings;
  settings.c_throttleupload = throttle;
  Notices notices;
  {
    Tupload up(Account(api), b.splitMiB);
    up.SetSettings(&settings);
    up.SetTarget(notices.Target());
    up.SetPaths({b.source});
    up.SetCategory("1", "bench");
    up.Start();
    up.Join();
  }
  if (!notices.Failure().empty()) std::fprintf(stderr, "upload: %s\n", notices.Failure().c_str());
  std::ofstream(b.dir + "/postid") << notices.PostId();
  return notices.Failure().empty() && !notices.PostId().empty();
}

std::string LastPostId(const Bench& b) {
  std::string id;
  std::ifstream(b.dir + "/postid") >> id;
  return id;
}

bool RunDownloadJob(const Bench& b, const std::string& api, const std::string& postid, const std::string& name,
                 std::int32_t throttle) {
  TSimpleConfig settings;
  settings.c_throttledownload = throttle;
  settings.c_download_existnoalert = true;  // overwrite the last round's copy
  settings.c_download_existmethod = 0;
  Notices notices;
  {
    Tdownload down(Account(api));
    down.SetSettings(&settings);
    down.SetTarget(notices.Target());
    Tfilerec file;
    file.filename = name;
    file.size = b.size;
    file.postid = postid;
    down.AddFile(file);
    down.SetTargetFolder(b.dir + "/down");
    down.Start();
    down.Join();
  }
  if (!notices.Failure().empty()) std::fprintf(stderr, "download: %s\n", notices.Failure().c_str());
  return notices.Failure().empty();
}

bool RunUploadMinimal(const Bench& b, int port, const std::vector<ReadingServer::MediaBody>& bodies) {
  const int fd = open(b.source.c_str(), O_RDONLY | O_CLOEXEC);
  bool ok = fd >= 0 && static_cast<std::int64_t>(bodies.size()) == b.Parts();
  MinimalClient client(port);
  for (std::int64_t i = 0; ok && i < b.Parts(); ++i) {
    std::string reply;
    const std::int64_t start = i * b.split;
    ok = client.PostPart(bodies[i].head, fd, start, PartPlan::PartSize(b.size, start, b.split), bodies[i].tail, reply) &&
         reply.find("<name>url</name>") != std::string::npos;
  }
  if (fd >= 0) close(fd);
  return ok;
}

bool RunDownloadMinimal(const Bench& b, int port, const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  bool ok = fd >= 0;
  MinimalClient client(port);
  for (std::int64_t i = 0; ok && i < b.Parts(); ++i) ok = client.GetToFile("/part/" + std::to_string(i), fd);
  if (fd >= 0) close(fd);
  return ok;
}

// Median and spread of a case over the rounds.
struct Summary {
  double median = 0, low = 0, high = 0, cpu = 0, peak = 0;
};

Summary Summarize(const std::vector<Sample>& samples, double mib) {
  std::vector<double> rates, cpus;
  Summary s;
  for (const auto& x : samples) {
    rates.push_back(mib / x.seconds);
    cpus.push_back(x.cpuSeconds);
    s.peak = std::max(s.peak, x.peakMiB);
  }
  std::sort(rates.begin(), rates.end());
  std::sort(cpus.begin(), cpus.end());
  auto median = [](const std::vector<double>& v) {
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
  };
  s.median = median(rates);
  s.low = rates.front();
  s.high = rates.back();
  s.cpu = median(cpus);
  return s;
}

void PrintRow(const char* name, const Summary& s) {
  std::printf("  %-24s %8.1f MiB/s  (%7.1f - %7.1f)  CPU %6.2f s  peak %6.1f MiB\n", name, s.median, s.low, s.high,
              s.cpu, s.peak);
}

void PrintOnce(const char* name, double mib, const Sample& x) {
  std::printf("  %-24s %8.1f MiB/s                       CPU %6.2f s  peak %6.1f MiB\n", name, mib / x.seconds,
              x.cpuSeconds, x.peakMiB);
}

}  // namespace

int main(int argc, char** argv) {
  std::int64_t sizeMiB = 256;
  std::int32_t splitMiB = 10;
  int rounds = 5;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--size") == 0) sizeMiB = std::atoll(argv[i + 1]);
    else if (std::strcmp(argv[i], "--split") == 0) splitMiB = std::atoi(argv[i + 1]);
    else if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[i + 1]));
  }
  Bench b;
  b.size = sizeMiB * PartPlan::kMiB;
  b.splitMiB = splitMiB;
  b.split = PartPlan::SplitBytes(splitMiB);

  const char* tmp = std::getenv("TMPDIR");
  std::string base = std::string(tmp && *tmp ? tmp : "/tmp") + "/mirvanel-transfer-bench.XXXXXX";
  std::vector<char> folderName(base.begin(), base.end());
  folderName.push_back('\0');
  if (!mkdtemp(folderName.data())) Die(std::string("mkdtemp: ") + std::strerror(errno));
  b.dir = folderName.data();
  RemoveOnDie(b.dir);
  std::filesystem::create_directories(b.dir + "/media");
  std::filesystem::create_directories(b.dir + "/down");
  b.source = b.dir + "/source.bin";
  WriteTestFile(b.source, b.size);
  const std::string jobCopy = b.dir + "/down/job.bin", plainCopy = b.dir + "/down/plain.bin";

  std::printf("file %lld MiB, split %d MiB, %lld parts, %d rounds; MiB/s of file bytes: median (lowest - highest)\n",
              static_cast<long long>(sizeMiB), splitMiB, static_cast<long long>(b.Parts()), rounds);

  std::vector<Sample> upJob, upPlain, downJob, downPlain;
  std::size_t identicalBodies = 0;
  Sample throttledUp, throttledDown, blogUp, blogDown;
  {
    ReadingServer server(b.source, b.split);
    const std::string api = server.Url();
    std::vector<ReadingServer::MediaBody> jobBodies;
    auto uploadJob = [&] {
      upJob.push_back(RunInChild("upload job", [&] { return RunUploadJob(b, api, kUnbound); }));
      jobBodies = server.TakeMediaBodies();
      if (static_cast<std::int64_t>(jobBodies.size()) != b.Parts()) Die("the upload job sent a part more or less");
    };
    auto uploadPlain = [&] {
      upPlain.push_back(RunInChild("minimal upload", [&] { return RunUploadMinimal(b, server.Port(), jobBodies); }));
      const auto plainBodies = server.TakeMediaBodies();
      for (std::size_t i = 0; i < jobBodies.size(); ++i)
        if (plainBodies.size() != jobBodies.size() || plainBodies[i].hash != jobBodies[i].hash ||
            plainBodies[i].length != jobBodies[i].length)
          Die("the minimal client's body " + std::to_string(i) + " differs from the job's");
      identicalBodies += plainBodies.size();
    };
    auto downloadJob = [&] {
      downJob.push_back(RunInChild("download job", [&] { return RunDownloadJob(b, api, "1", "job.bin", kUnbound); }));
    };
    auto downloadPlain = [&] {
      downPlain.push_back(RunInChild("minimal download", [&] { return RunDownloadMinimal(b, server.Port(), plainCopy); }));
    };
    for (int r = 0; r < rounds; ++r) {
      // Each goes first every other round; the minimal client replays the
      // bodies of the job's latest upload, so the job opens the first round.
      if (r % 2 == 0) {
        uploadJob();
        uploadPlain();
        downloadJob();
        downloadPlain();
      } else {
        uploadPlain();
        uploadJob();
        downloadPlain();
        downloadJob();
      }
      if (r == 0 && (!SameFiles(b.source, jobCopy) || !SameFiles(b.source, plainCopy))) Die("a download differs");
    }

    throttledUp = RunInChild("throttled upload", [&] { return RunUploadJob(b, api, kThrottle); });
    server.TakeMediaBodies();
    throttledDown = RunInChild("throttled download", [&] { return RunDownloadJob(b, api, "1", "job.bin", kThrottle); });
  }
  {
    BlogProcess blog(b.dir + "/media");
    blogUp = RunInChild("upload to the test blog", [&] { return RunUploadJob(b, blog.Url(), kUnbound); });
    const std::string postid = LastPostId(b);
    blogDown = RunInChild("download from the test blog",
                          [&] { return RunDownloadJob(b, blog.Url(), postid, "blog.bin", kUnbound); });
    if (!SameFiles(b.source, b.dir + "/down/blog.bin")) Die("the test blog's copy differs");
  }

  const Summary uj = Summarize(upJob, b.MiB()), up = Summarize(upPlain, b.MiB());
  const Summary dj = Summarize(downJob, b.MiB()), dp = Summarize(downPlain, b.MiB());
  std::printf("reading server:\n");
  PrintRow("upload job", uj);
  PrintRow("upload minimal client", up);
  PrintRow("download job", dj);
  PrintRow("download minimal client", dp);
  std::printf("  upload job / minimal: speed %.2f (goal >= 0.8), CPU %.2fx (goal <= 1.5x)\n", uj.median / up.median,
              uj.cpu / up.cpu);
  std::printf("  download job / minimal: speed %.2f, CPU %.2fx\n", dj.median / dp.median, dj.cpu / dp.cpu);
  std::printf("  %zu request bodies of the minimal client, each identical to the job's (length and hash)\n",
              identicalBodies);

  const double upText = b.TextMiB() / throttledUp.seconds, down = b.MiB() / throttledDown.seconds;
  std::printf("throttle at %d MiB/s (upload counts Base64 text):\n", kThrottle);
  PrintOnce("upload job", b.MiB(), throttledUp);
  PrintOnce("download job", b.MiB(), throttledDown);
  std::printf("  upload %.1f MiB/s of text = %.2f of the limit, download %.2f of the limit (goal >= 0.95)\n", upText,
              upText / kThrottle, down / kThrottle);

  std::printf("test blog (its own process, media on disk):\n");
  PrintOnce("upload job", b.MiB(), blogUp);
  PrintOnce("download job", b.MiB(), blogDown);
  std::filesystem::remove_all(b.dir);
  return 0;
}
