// The stored-file list of the real main window (offscreen) at 10,000 and
// 100,000 rows: showing a folder, sorting it, searching it and switching to
// each view style, each beside a plain SQLite read of the same rows, and the memory per
// listed row above the idle window; then 1,000 stored files added one by one,
// the way the end of each upload adds them, to a folder of 100,000 rows and
// to an empty folder.
// Goals: ratio <= 5 at 100,000 rows and <= 3 at 10,000; at most 1 KiB per
// row; the time per added file about the same in both folders.
// Run by hand (Release build): build/bench/bench_filelist [view], view one of
// icon, smallicon, list, report (all when none is named).
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QHeaderView>
#include <QLineEdit>
#include <QTimer>
#include <QTreeView>

#include "client/main/Tfrmmain.h"
#include "client/transfer/Tframetrans.h"
#include "client/widgets/Tadvlistview2.h"
#include "common/WindowMessages.h"
#include "engine/Ttistory.h"
#include "engine/Tupload.h"
#include "tests/stored/StoredWindowSupport.h"

using namespace mirvanel;

namespace {

constexpr int kTurns = 3;
constexpr int kAdds = 1000;
const char* const kListSql =
    "select ID,filename,size,wdate,categoryid,postid,rcount from files where login_id=? and categoryid=? order by ID";
const char* const kSearchSql =
    "select ID,filename,size,wdate,categoryid,postid,rcount from files where (filename like ? escape '\\') and "
    "(filename like ? escape '\\') and (login_id=?) order by ID limit 500";
const char* const kSearchWords = "사진 rare";

struct View {
  const char* name;
  const char* command;
};
const View kViews[] = {{"icon", "TBItem24"}, {"smallicon", "TBItem23"}, {"list", "TBItem22"}, {"report", "TBItem21"}};

std::string Name(int i) {
  static const char* words[] = {"holiday", "report", "사진", "music", "backup", "여름 휴가", "scan"};
  static const char* kinds[] = {".zip", ".jpg", ".mp3", ".pdf", ".txt", ".png", ".avi", ".hwp"};
  std::string n = words[i % 7];
  n += ' ';
  n += std::to_string(i);
  if (i % 97 == 0) n += " rare";
  n += kinds[i % 8];
  return n;
}

double Now() {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

long RssKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return 0;
}

// The best of a few turns, so page-cache state and the order of runs do not decide.
double Best(const std::function<double()>& turn) {
  double best = 1e300;
  for (int i = 0; i < kTurns; ++i) best = std::min(best, turn());
  return best;
}

void Line(const char* measure, const char* view, int rows, double ours, double sqlite) {
  std::printf("%s %s %d rows: %.0f ms, sqlite %.0f ms, ratio %.2f\n", measure, view, rows, ours, sqlite,
              ours / std::max(sqlite, 0.001));
  std::fflush(stdout);
}

// Reads every selected row into strings, the way a catalogue read must.
double ReadRows(sqlite3* db, const char* sql, const std::function<void(sqlite3_stmt*)>& bind) {
  const double t0 = Now();
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
  bind(st);
  std::vector<std::string> names, posts, categories;
  std::vector<long long> numbers;
  while (sqlite3_step(st) == SQLITE_ROW) {
    const auto text = [&](int c) {
      const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
      return std::string(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(st, c)));
    };
    numbers.push_back(sqlite3_column_int64(st, 0) + sqlite3_column_int64(st, 2) + sqlite3_column_int64(st, 3) +
                      sqlite3_column_int64(st, 6));
    names.push_back(text(1));
    categories.push_back(text(4));
    posts.push_back(text(5));
  }
  sqlite3_finalize(st);
  return Now() - t0;
}

void Fill(sqlite3* db, int loginId, const std::string& categoryId, int first, int count) {
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "insert into files (login_id,filename,size,wdate,categoryid,postid,rcount) values (?,?,?,?,?,?,?)",
                     -1, &st, nullptr);
  for (int i = first; i < first + count; ++i) {
    const std::string name = Name(i);
    const std::string post = std::to_string(100000 + i);
    sqlite3_bind_int(st, 1, loginId);
    sqlite3_bind_text(st, 2, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(st, 3, 1000 + (i * 7919LL) % 5000000);
    sqlite3_bind_int64(st, 4, 1700000000LL + (i * 104729LL) % 50000000);
    sqlite3_bind_text(st, 5, categoryId.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 6, post.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(st, 7, 1 + i % 9);
    sqlite3_step(st);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

class Bench {
public:
  Bench(Tfrmmain& window, sqlite3* db, int loginId, std::string only)
      : window_(window), db_(db), loginId_(loginId), only_(std::move(only)) {}

  // Until the list is laid out and painted as a user would see it.
  void Settle() {
    QApplication::processEvents();
    window_.FileList()->CurrentView()->viewport()->grab();
    QApplication::processEvents();
  }

  std::string Id(const char* path) {
    return test::Node(window_, QString::fromUtf8(path))->data(0, Qt::UserRole).toString().toStdString();
  }

  double Show(const char* path) {
    window_.FolderTree()->setCurrentItem(test::Node(window_, "empty"));
    Settle();
    const double t0 = Now();
    window_.FolderTree()->setCurrentItem(test::Node(window_, QString::fromUtf8(path)));
    Settle();
    return Now() - t0;
  }

  // From one view style to another with the folder shown.
  double Switch(const View& from, const View& to) {
    window_.Command(from.command)->trigger();
    Settle();
    const double t0 = Now();
    window_.Command(to.command)->trigger();
    Settle();
    return Now() - t0;
  }

  double Sort(int column) {
    const double t0 = Now();
    emit window_.FileList()->ReportView()->header()->sectionClicked(column);
    Settle();
    return Now() - t0;
  }

  // From the moment the search box is answered until the hits are shown.
  double Search() {
    double t0 = 0;
    QTimer poll;
    poll.setInterval(0);
    QObject::connect(&poll, &QTimer::timeout, [&] {
      auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!box) return;
      poll.stop();
      box->findChild<QLineEdit*>()->setText(QString::fromUtf8(kSearchWords));
      t0 = Now();
      box->accept();
    });
    poll.start();
    window_.Command("TBItem26")->trigger();
    Settle();
    return Now() - t0;
  }

  double SqliteList(const std::string& categoryId) {
    return ReadRows(db_, kListSql, [&](sqlite3_stmt* st) {
      sqlite3_bind_int(st, 1, loginId_);
      sqlite3_bind_text(st, 2, categoryId.c_str(), -1, SQLITE_TRANSIENT);
    });
  }

  double SqliteSearch() {
    return ReadRows(db_, kSearchSql, [&](sqlite3_stmt* st) {
      sqlite3_bind_text(st, 1, "%사진%", -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 2, "%rare%", -1, SQLITE_TRANSIENT);
      sqlite3_bind_int(st, 3, loginId_);
    });
  }

  void Measure(const char* path, int rows) {
    const std::string id = Id(path);
    const double readList = Best([&] { return SqliteList(id); });
    const double readSearch = Best([&] { return SqliteSearch(); });
    const View* previous = nullptr;
    for (const View& view : kViews) {
      if (!only_.empty() && only_ != view.name) continue;
      if (previous) {
        window_.FolderTree()->setCurrentItem(test::Node(window_, QString::fromUtf8(path)));
        Settle();
        Line("switch", view.name, rows, Best([&] { return Switch(*previous, view); }), readList);
      }
      window_.Command(view.command)->trigger();
      Settle();
      previous = &view;
      Line("show", view.name, rows, Best([&] { return Show(path); }), readList);
      Line("sort", view.name, rows, Best([&] { return Sort(0); }), readList);
      Line("search", view.name, rows, Best([&] { return Search(); }), readSearch);
    }
    if (only_.empty()) {  // and round to the first style
      window_.FolderTree()->setCurrentItem(test::Node(window_, QString::fromUtf8(path)));
      Settle();
      Line("switch", kViews[0].name, rows, Best([&] { return Switch(kViews[3], kViews[0]); }), readList);
    }
    Show(path);
  }

  // The end of each upload of a queue into the open folder: the job waits
  // in its message until the window has handled it.
  double AddStoredFiles(const char* path) {
    window_.FolderTree()->setCurrentItem(test::Node(window_, QString::fromUtf8(path)));
    Settle();
    Tupload job(TtransAccount::From(window_.Account()->Account()), 6);
    job.SetCategory(Id(path), path);
    auto* frame = window_.findChild<Tframetrans*>();
    std::shared_ptr<QtMessageTarget> target = frame->Target();
    QEventLoop loop;
    std::atomic<bool> done{false};
    const double t0 = Now();
    std::thread uploads([&] {
      for (int i = 0; i < kAdds; ++i) {
        job.Record().Update([&](TtransrecData& d) {
          d.total = kAdds;
          d.current = i + 1;
          d.itemText = "/tmp/queue/added " + std::to_string(i) + ".txt";
          d.fileSize = 1000 + i;
          d.bytesDone = d.fileSize;
          d.postId = std::to_string(900000 + i);
          d.partNumber = 1;
        });
        target->send(kMsgUploadDone, reinterpret_cast<WParam>(static_cast<Ttransbase*>(&job)), 0, 0);
      }
      done = true;
      QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    if (!done) loop.exec();
    uploads.join();
    Settle();
    return (Now() - t0) / kAdds;
  }

private:
  Tfrmmain& window_;
  sqlite3* db_;
  int loginId_;
  std::string only_;
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  test::UseOwnWindowTestHome();
  testblog::TestBlog blog;
  blog.WithState([](testblog::BlogState& s) {
    for (const char* name : {"r10000", "r100000", "empty", "added"}) s.AddCategory(name);
  });
  if (!blog.Start()) return 1;
  auto window = std::make_unique<Tfrmmain>(nullptr, std::make_unique<test::FakeTrayBackend>());
  window->resize(1000, 700);
  window->show();
  if (!test::LogIn(*window, blog)) return 1;
  Ttistory& account = *window->Account();
  const int loginId = account.FindOrAddLogin();
  sqlite3* db = nullptr;
  if (sqlite3_open(account.CataloguePath().c_str(), &db) != SQLITE_OK) return 1;
  Bench bench(*window, db, loginId, argc > 1 ? argv[1] : "");
  window->FolderTree()->setCurrentItem(test::Node(*window, "empty"));
  bench.Settle();
  const long idle = RssKiB();

  Fill(db, loginId, bench.Id("r10000"), 0, 10000);
  bench.Measure("r10000", 10000);
  Fill(db, loginId, bench.Id("r100000"), 10000, 100000);
  bench.Measure("r100000", 100000);
  std::printf("memory 100000 rows: %.0f bytes per row above the idle window (goal 1024)\n",
              (RssKiB() - idle) * 1024.0 / 100000);

  const double empty = bench.AddStoredFiles("added");
  const double full = bench.AddStoredFiles("r100000");
  std::printf("add list 100000 rows: %.2f ms per file, empty folder %.2f ms per file, ratio %.2f\n", full, empty,
              full / std::max(empty, 0.001));
  sqlite3_close(db);
  window->CloseWithoutQuestions();
  return 0;
}
