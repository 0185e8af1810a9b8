// A queue of small files (1-20 KiB) uploaded into the open folder through
// the real main window (offscreen), logged in to the in-process test blog,
// beside a minimal client that makes the same two calls per file
// (metaWeblog.newMediaObject, metaWeblog.newPost) on a plain socket: the
// blog's own cost. Then a queue of 3,000 files: the first tenth against the
// last tenth, to show whether a file costs more as the folder grows.
// Goals: ratio <= 3 for 1,000 files; last tenth / first tenth <= 1.5.
// The upload limit is set far above the loopback's speed: at the default
// 3 MiB/s the limit alone takes about 4.5 s for the 1,000 files.
// Run by hand (Release build): build/bench/bench_queue [files] (1000 when
// none is given; the long queue is three times that).
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include "bench/transfer/MinimalClient.h"
#include "client/dialogs/MessageBoxes.h"
#include "client/main/Tfrmmain.h"
#include "client/transfer/Tframetrans.h"
#include "client/widgets/Tadvlistview2.h"
#include "engine/TSimpleConfig.h"
#include "engine/Ttransbase.h"
#include "tests/stored/StoredWindowSupport.h"
#include "tests/support/WindowDrops.h"

using namespace mirvanel;

namespace {

double Now() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "bench_queue: %s\n", why.c_str());
  std::exit(1);
}

// count files of 1-20 KiB in folder, the same sizes on every run.
std::vector<QByteArray> MakeFiles(const QString& folder, int count) {
  QDir().mkpath(folder);
  std::vector<QByteArray> paths;
  std::uint32_t seed = 12345;
  for (int i = 0; i < count; ++i) {
    seed = seed * 1103515245u + 12345u;
    const int size = 1024 + static_cast<int>((seed >> 8) % (19 * 1024 + 1));
    QByteArray bytes(size, '\0');
    for (int k = 0; k < size; ++k) bytes[k] = static_cast<char>((k * 131 + i * 7) & 0xff);
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/file %1.bin").arg(i));
    if (!test::WriteBytes(path, bytes)) Fail("cannot write " + path.toStdString());
    paths.push_back(path);
  }
  return paths;
}

std::string Param(const std::string& text) { return "<param><value><string>" + text + "</string></value></param>"; }

// The first string value after marker in an XML-RPC answer.
std::string StringAfter(const std::string& reply, const std::string& marker) {
  const std::size_t at = reply.find(marker);
  const std::size_t open = at == std::string::npos ? at : reply.find("<string>", at);
  const std::size_t close = open == std::string::npos ? open : reply.find("</string>", open);
  if (close == std::string::npos || reply.find("<fault>") != std::string::npos) return {};
  return reply.substr(open + 8, close - open - 8);
}

// Both calls per file on one plain socket each, nothing else.
double Minimal(const testblog::TestBlog& blog, const std::vector<QByteArray>& paths) {
  bench::MinimalClient client(blog.Port());
  const std::string login = Param("1") + Param(blog.options().user) + Param(blog.options().password);
  const double t0 = Now();
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const int fd = open(paths[i].constData(), O_RDONLY | O_CLOEXEC);
    const off_t size = lseek(fd, 0, SEEK_END);
    const std::string head = "<?xml version=\"1.0\"?><methodCall><methodName>metaWeblog.newMediaObject</methodName><params>" +
                             login + "<param><value><struct><member><name>bits</name><value><base64>";
    const std::string tail = "</base64></value></member><member><name>name</name><value><string>m" +
                             std::to_string(i) + ".tmp</string></value></member></struct></value></param></params></methodCall>";
    std::string reply;
    const bool sent = fd >= 0 && client.PostPart(head, fd, 0, size, tail, reply);
    if (fd >= 0) close(fd);
    const std::string url = StringAfter(reply, "<name>url</name>");
    if (!sent || url.empty()) Fail("minimal newMediaObject: " + reply);
    const std::string post = "<?xml version=\"1.0\"?><methodCall><methodName>metaWeblog.newPost</methodName><params>" +
                             login + "<param><value><struct><member><name>title</name><value><string>file " +
                             std::to_string(i) + ".bin</string></value></member><member><name>description</name><value><string>" +
                             url + "</string></value></member></struct></value></param>" +
                             "<param><value><boolean>0</boolean></value></param></params></methodCall>";
    reply.clear();
    if (!client.PostPart(post, -1, 0, 0, "", reply) || StringAfter(reply, "<params>").empty())
      Fail("minimal newPost: " + reply);
  }
  return Now() - t0;
}

struct QueueTimes {
  double total = 0;
  double firstTenth = 0;
  double lastTenth = 0;
};

// Drops paths on the list of the open folder, as a file manager does, and
// waits until the upload job has ended (every stored file's catalogue row
// written). The job's record is looked at every 5 ms for the tenths.
QueueTimes Queue(Tfrmmain& window, const char* folder, const std::vector<QByteArray>& paths) {
  window.FolderTree()->setCurrentItem(test::Node(window, QString::fromUtf8(folder)));
  QApplication::processEvents();
  auto* frame = window.findChild<Tframetrans*>();
  const int n = static_cast<int>(paths.size());
  const int tenth = n / 10;
  QueueTimes times;
  const double t0 = Now();
  test::DropPaths(window.FileList()->ReportView()->viewport(), paths);
  QApplication::processEvents();  // the drop is answered after it returns
  const std::vector<Ttransbase*> jobs = frame->Jobs().Jobs();
  if (jobs.empty()) Fail("the drop started no upload");
  Ttransbase* job = jobs.back();
  double lastStart = 0;
  QEventLoop loop;
  QTimer poll;
  poll.setTimerType(Qt::PreciseTimer);
  poll.setInterval(5);
  int errors = 0;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    const double now = Now();
    // A job that ended without errors may be gone already (its row removed).
    const bool gone = !frame->Jobs().Contains(job);
    if (gone || job->Finished()) {
      if (!gone) errors = job->ErrorCount();
      times.total = now - t0;
      times.lastTenth = now - lastStart;
      poll.stop();
      loop.quit();
      return;
    }
    const int current = job->Record().Snapshot().current;
    if (times.firstTenth == 0 && current > tenth) times.firstTenth = now - t0;
    if (lastStart == 0 && current > n - tenth) lastStart = now;
  });
  poll.start();
  loop.exec();
  // The list shows the last stored files in its next batch.
  QTimer::singleShot(500, &loop, &QEventLoop::quit);
  loop.exec();
  // The catalogue holds them too: the folder read again lists the same.
  const int listed = window.FileCount();
  window.FolderTree()->setCurrentItem(test::Node(window, "empty"));
  window.FolderTree()->setCurrentItem(test::Node(window, QString::fromUtf8(folder)));
  if (listed != n || window.FileCount() != n || errors != 0)
    Fail(std::to_string(errors) + " errors; the folder listed " + std::to_string(listed) + " files, read again " +
         std::to_string(window.FileCount()) + ", not " + std::to_string(n));
  return times;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  test::UseOwnWindowTestHome();
  // The upload limit (3 MiB/s unless the user sets another) would set the
  // pace, not the program: a limit far above the loopback's speed.
  QFile config(QString::fromStdString(TSimpleConfig::DefaultFileName()));
  if (!config.open(QIODevice::Append) || config.write("c_throttleupload=100000\n") <= 0) Fail("no config");
  config.close();
  // Any box would stop the queue: say it and end.
  MessageBoxes::SetResponder([](MessageBoxes::Kind, const QString& text) -> bool {
    Fail("a box: " + text.toStdString());
  });
  const int files = argc > 1 ? std::atoi(argv[1]) : 1000;
  QTemporaryDir work;
  const std::vector<QByteArray> small = MakeFiles(work.filePath("small"), files);
  const std::vector<QByteArray> minimalCopy = MakeFiles(work.filePath("minimal"), files);
  const std::vector<QByteArray> large = MakeFiles(work.filePath("large"), 3 * files);

  testblog::TestBlog blog;
  blog.WithState([](testblog::BlogState& s) {
    s.AddCategory("short");
    s.AddCategory("long");
    s.AddCategory("empty");
  });
  if (!blog.Start()) Fail("the test blog did not start");
  auto window = std::make_unique<Tfrmmain>(nullptr, std::make_unique<test::FakeTrayBackend>());
  window->resize(1000, 700);
  window->show();
  if (!test::LogIn(*window, blog)) Fail("no login");

  // The machine's load changes while the benchmark runs: the minimal
  // client before and after the queue, the faster of the two.
  double minimal = Minimal(blog, minimalCopy);
  const QueueTimes shortQueue = Queue(*window, "short", small);
  minimal = std::min(minimal, Minimal(blog, minimalCopy));
  std::printf("queue upload %d files: %.0f ms, minimal %.0f ms, ratio %.2f\n", files, shortQueue.total, minimal,
              shortQueue.total / std::max(minimal, 0.001));
  std::fflush(stdout);
  const QueueTimes longQueue = Queue(*window, "long", large);
  std::printf("queue upload %d files: %.0f ms, first tenth %.0f ms, last tenth %.0f ms, ratio %.2f\n", 3 * files,
              longQueue.total, longQueue.firstTenth, longQueue.lastTenth,
              longQueue.lastTenth / std::max(longQueue.firstTenth, 0.001));
  window->CloseWithoutQuestions();
  return 0;
}
