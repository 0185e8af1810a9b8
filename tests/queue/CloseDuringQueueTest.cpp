// Closing the window ("예") while uploads run. A job that ends once cancelled
// is waited for: every file the blog has confirmed keeps its catalogue row,
// so after a restart the rows are the blog's index posts. A job that does
// not end does not hold the close past its wait: it is logged and freed
// once it ends, and the files confirmed before keep their rows too.
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "client/dialogs/MessageBoxes.h"
#include "client/main/Tfrmmain.h"
#include "client/transfer/Tframetrans.h"
#include "engine/DebugLog.h"
#include "engine/TPluginList.h"
#include "engine/Ttistory.h"
#include "engine/Tupload.h"
#include "engine/UnendedJobs.h"
#include "tests/support/WindowLogin.h"
#include "tests/support/WindowTestHome.h"
#include "tests/transfer/TransferPluginStub.h"
#include "tools/testblog/TestBlog.h"

using mirvanel::MessageBoxes;
using mirvanel::Tfrmmain;
using mirvanel::testblog::BlogState;
using mirvanel::testblog::TestBlog;
using mirvanel::testblog::XmlRpcValue;

namespace {

// A transfer plug-in whose hook keeps the second block it is shown until
// released, whatever the job's cancel says: the first file is one block,
// so that is the first block of the second file.
class HoldingHook final : public mirvanel::test::TransferPluginStub {
public:
  HoldingHook() : TransferPluginStub("holder") {}
  std::int32_t OnUploadData(std::uint8_t**, std::int32_t, std::uint8_t*) noexcept override {
    std::unique_lock lock(mutex_);
    if (++calls_ == 2) {
      held_ = true;
      cv_.wait(lock, [this] { return released_; });
    }
    return 0;
  }
  std::int32_t OnDownloadData(std::uint8_t**, std::int32_t, std::uint8_t*) noexcept override { return 0; }
  bool Held() {
    std::lock_guard lock(mutex_);
    return held_;
  }
  void LetGo() {
    {
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    cv_.notify_all();
  }

private:
  std::mutex mutex_;
  std::condition_variable cv_;
  int calls_ = 0;
  bool held_ = false, released_ = false;
};

std::vector<QByteArray> WriteFiles(const QTemporaryDir& dir, std::initializer_list<const char*> names) {
  std::vector<QByteArray> paths;
  for (const char* name : names) {
    QFile f(dir.filePath(QString::fromUtf8(name)));
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write(QByteArray(3000, name[0]));
    paths.push_back(QFile::encodeName(f.fileName()));
  }
  return paths;
}

// A logged-in window with the blog's root folder chosen.
bool LogIn(Tfrmmain& window, TestBlog& blog) {
  window.show();
  mirvanel::test::LogInThroughDialog(window, blog.Url("/"));
  if (!window.Account()) return false;
  if (!QTest::qWaitFor([&] { return !window.FolderCallRunning() && window.FolderTree()->topLevelItemCount() > 0; },
                       10000))
    return false;
  window.FolderTree()->setCurrentItem(window.FolderTree()->topLevelItem(0));
  return window.SelectedCategoryId() == "0";
}

std::string DebugLogText() {
  std::ifstream in(mirvanel::DebugLogPath(), std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::size_t PostCount(TestBlog& blog) {
  std::size_t posts = 0;
  blog.WithState([&](BlogState& s) { posts = s.posts.size(); });
  return posts;
}

}  // namespace

class CloseDuringQueueTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase() { mirvanel::test::UseOwnWindowTestHome(); }
  void init() {
    MessageBoxes::SetResponder([](MessageBoxes::Kind, const QString&) { return true; });
  }
  void cleanup() { MessageBoxes::SetResponder(nullptr); }

  void closingKeepsEveryConfirmedFilesRow() {
    TestBlog blog;
    QVERIFY(blog.Start());
    // The second file's index post is confirmed; its category call then
    // hangs until the test lets it go, holding the queue right there.
    std::atomic<int> categoryCalls{0};
    std::atomic<bool> held{false}, release{false};
    const TestBlog::Method setCategories = blog.RegisteredMethod("mt.setPostCategories");
    blog.RegisterMethod("mt.setPostCategories", [&](TestBlog& b, BlogState& s, const std::vector<XmlRpcValue>& p) {
      if (++categoryCalls == 2) {
        held = true;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      return setCategories(b, s, p);
    });

    QTemporaryDir files;
    const std::vector<QByteArray> paths = WriteFiles(files, {"하나.bin", "둘.bin", "셋.bin", "넷.bin"});
    QCOMPARE(paths.size(), std::size_t(4));

    std::int32_t loginId = 0;
    {
      Tfrmmain window;
      QVERIFY(LogIn(window, blog));
      loginId = window.Account()->LoginId();
      window.UploadLocalSelection(paths);
      QTRY_VERIFY_WITH_TIMEOUT(held, 20000);
      QVERIFY(window.close());  // Alt+F4 and "예"
      QVERIFY(!window.isVisible());
      // The cancelled job ended within the wait and was joined with the view.
      QCOMPARE(mirvanel::UnendedJobs::Reap(), std::size_t(0));
    }
    release = true;
    QVERIFY(DebugLogText().find(mirvanel::Tframetrans::kUnendedLogTitle) == std::string::npos);

    // A restart reads the catalogue afresh.
    mirvanel::Ttistory catalogue;
    QCOMPARE(PostCount(blog), std::size_t(2));
    QCOMPARE(catalogue.LoginFileKeys(loginId).size(), std::size_t(2));
  }

  void closingDoesNotWaitForAJobThatDoesNotEnd() {
    constexpr int kWaitMs = 1000;
    TestBlog blog;
    QVERIFY(blog.Start());
    QTemporaryDir files;
    const std::vector<QByteArray> paths = WriteFiles(files, {"첫째.bin", "멈춘.bin"});
    QCOMPARE(paths.size(), std::size_t(2));
    auto hook = mirvanel::ComPtr<HoldingHook>::Adopt(new HoldingHook);

    std::int32_t loginId = 0;
    qint64 closing = 0;
    {
      Tfrmmain window;
      QVERIFY(LogIn(window, blog));
      loginId = window.Account()->LoginId();
      auto* view = window.findChild<mirvanel::Tframetrans*>();
      QVERIFY(view);
      view->SetCloseWait(kWaitMs);
      // The window's own upload, but with the hook.
      auto job = std::make_unique<mirvanel::Tupload>(mirvanel::TtransAccount::From(window.Account()->Account()),
                                                     window.Account()->SplitSize());
      job->SetPaths({paths[0].toStdString(), paths[1].toStdString()});
      job->SetCategory("0", window.SelectedCategoryName().toStdString());
      mirvanel::TPluginList::Items hooks{std::make_shared<const mirvanel::TPluginInfo>(
          mirvanel::ComPtr<mirvanel::IBasePlugin>::Share(hook.get()), nullptr)};
      job->SetPlugins(std::make_shared<const mirvanel::TPluginList>(std::move(hooks)));
      view->AddTransfer(std::move(job))->Start();
      QTRY_VERIFY_WITH_TIMEOUT(hook->Held(), 20000);

      QElapsedTimer timer;
      timer.start();
      QVERIFY(window.close());
      closing = timer.elapsed();
      QVERIFY(!window.isVisible());
    }
    // The close gave the job its wait, and no more than a loaded machine adds.
    QVERIFY2(closing >= kWaitMs && closing < kWaitMs + 20000, qPrintable(QString::number(closing)));
    const std::string log = DebugLogText();
    const std::size_t entry = log.find(mirvanel::Tframetrans::kUnendedLogTitle);
    QVERIFY2(entry != std::string::npos, log.c_str());
    QVERIFY2(log.find("upload \"" + paths[1].toStdString() + "\" still running", entry) != std::string::npos,
             log.c_str());
    QCOMPARE(mirvanel::UnendedJobs::Reap(), std::size_t(1));

    // The job lets go: it ends by itself, adds nothing, and is freed.
    hook->LetGo();
    QTRY_COMPARE_WITH_TIMEOUT(mirvanel::UnendedJobs::Reap(), std::size_t(0), 20000);
    mirvanel::Ttistory catalogue;
    QCOMPARE(PostCount(blog), std::size_t(1));
    QCOMPARE(catalogue.LoginFileKeys(loginId).size(), std::size_t(1));
  }
};

QTEST_MAIN(CloseDuringQueueTest)
#include "CloseDuringQueueTest.moc"
