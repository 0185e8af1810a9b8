#include "tools/testblog/DemoFiles.h"

#include <cstdlib>

#include "common/SeedFormat.h"
#include "tools/testblog/TestBlog.h"

namespace mirvanel::testblog {

namespace {

constexpr TDateTime kNewYear2026 = 46023.5;  // 2026-01-01 12:00

std::string Guide() {
  return "미르바넬 알맹이데모\n\n"
         "이 파일은 데모 블로그(scripts/run --demo)에서 알맹이파일로 받은 파일입니다.\n"
         "알맹이파일에는 파일이름, 크기, 날짜와 분할된 조각의 주소만 들어 있습니다.\n";
}

// A table big enough to come in several parts.
std::string Table() {
  std::string text = "번호,제곱,세제곱\n";
  // The loop stops once the text passes 150000 bytes. With 64 KiB parts, that gives three parts.
  for (long i = 1; text.size() < 150000; ++i)
    text += std::to_string(i) + "," + std::to_string(i * i) + "," + std::to_string(i * i * i) + "\n";
  return text;
}

// Ceiling division: 150010 bytes at 65536 gives (150010 + 65535) / 65536 = 3. An empty file still
// counts as one empty part, so the seed lists one address for it.
std::size_t PartCount(const DemoFile& f) { return f.bytes.empty() ? 1 : (f.bytes.size() + f.partSize - 1) / f.partSize; }

}  // namespace

const std::vector<DemoFile>& DemoFiles() {
  // A function-local static, built on the first call and shared by later calls and threads.
  static const std::vector<DemoFile> files = {
      {"알맹이데모 안내.txt", Guide(), 1024 * 1024, kNewYear2026},
      {"숫자표.csv", Table(), 64 * 1024, kNewYear2026 + 1},
  };
  return files;
}

void AddDemoFiles(TestBlog& blog) {
  for (const char* method : {"GET", "HEAD"})
    blog.RegisterHandler(method, "/demo/", [](TestBlog&, const HttpRequest& rq, HttpResponse& rs) {
      // substr(6) drops "/demo/", so "/demo/1/2" gives file 1, part 2. strtoul reads a non-digit
      // as 0, so "/demo/x/0" reaches file 0.
      const std::string rest = rq.path.substr(6);
      const std::size_t slash = rest.find('/');
      const unsigned long file = std::strtoul(rest.c_str(), nullptr, 10);
      const unsigned long part = slash == std::string::npos ? 0 : std::strtoul(rest.c_str() + slash + 1, nullptr, 10);
      const auto& files = DemoFiles();
      // A path without a second number, such as "/demo/1", is a 404 and is not taken as part 0.
      if (slash == std::string::npos || file >= files.size() || part >= PartCount(files[file])) {
        rs.status = 404;
        rs.reason = "Not Found";
        rs.body = "<html><body><h1>Not Found</h1></body></html>\n";
        return;
      }
      const DemoFile& f = files[file];
      rs.headers.emplace_back("Content-Type", "application/octet-stream");
      // substr clamps the last part. Part 2 of 150010 bytes starts at 131072 and holds 18938
      // bytes.
      rs.body = f.bytes.substr(part * f.partSize, f.partSize);
      rs.headOnly = rq.method == "HEAD";
    });
}

std::string DemoSeed(const std::string& baseUrl) {
  const auto& files = DemoFiles();
  SeedImage image("", "미르바넬 데모 블로그의 파일들입니다. 데모 블로그(scripts/run --demo)가 실행중일때 받을수 있습니다.",
                  static_cast<std::int32_t>(files.size()));
  for (std::size_t i = 0; i < files.size(); ++i) {
    SeedEntry e;
    e.name = files[i].name;
    e.size = static_cast<std::int64_t>(files[i].bytes.size());
    e.date = files[i].date;
    const std::size_t parts = PartCount(files[i]);
    e.partCount = static_cast<std::int32_t>(parts);
    // Addresses are baseUrl + "demo/i/p", so baseUrl must end with "/".
    for (std::size_t p = 0; p < parts; ++p) e.parts.push_back(baseUrl + "demo/" + std::to_string(i) + "/" + std::to_string(p));
    image.AddFile(e);
  }
  return image.Bytes();
}

}  // namespace mirvanel::testblog
