// Closing the window ("예") while a queue of uploads runs: every file the
// blog has confirmed keeps its catalogue row, so after a restart the rows
// are the blog's index posts. The blog holds the queue in the category
// call that follows a confirmed index post.
#include <QDir>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>

#include "client/dialogs/MessageBoxes.h"
#include "client/main/Tfrmmain.h"
#include "engine/Ttistory.h"
#include "tests/support/WindowLogin.h"
#include "tests/support/WindowTestHome.h"
#include "tools/testblog/TestBlog.h"

using mirvanel::MessageBoxes;
using mirvanel::Tfrmmain;
using mirvanel::testblog::BlogState;
using mirvanel::testblog::TestBlog;
using mirvanel::testblog::XmlRpcValue;

class CloseDuringQueueTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase() { mirvanel::test::UseOwnWindowTestHome(); }

  void closingKeepsEveryConfirmedFilesRow() {
    MessageBoxes::SetResponder([](MessageBoxes::Kind, const QString&) { return true; });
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
    std::vector<QByteArray> paths;
    for (const char* name : {"하나.bin", "둘.bin", "셋.bin", "넷.bin"}) {
      QFile f(files.filePath(QString::fromUtf8(name)));
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(QByteArray(3000, name[0]));
      paths.push_back(QFile::encodeName(f.fileName()));
    }

    std::int32_t loginId = 0;
    {
      Tfrmmain window;
      window.show();
      mirvanel::test::LogInThroughDialog(window, blog.Url("/"));
      QVERIFY(window.Account());
      loginId = window.Account()->LoginId();
      QTRY_VERIFY_WITH_TIMEOUT(!window.FolderCallRunning() && window.FolderTree()->topLevelItemCount() > 0, 10000);
      window.FolderTree()->setCurrentItem(window.FolderTree()->topLevelItem(0));
      QCOMPARE(window.SelectedCategoryId(), std::string("0"));
      window.UploadLocalSelection(paths);
      QTRY_VERIFY_WITH_TIMEOUT(held, 20000);
      QVERIFY(window.close());  // Alt+F4 and "예"
      QVERIFY(!window.isVisible());
    }
    release = true;

    // A restart reads the catalogue afresh.
    mirvanel::Ttistory catalogue;
    std::size_t posts = 0;
    blog.WithState([&](BlogState& s) { posts = s.posts.size(); });
    QCOMPARE(posts, std::size_t(2));
    QCOMPARE(catalogue.LoginFileKeys(loginId).size(), posts);
    MessageBoxes::SetResponder(nullptr);
  }
};

QTEST_MAIN(CloseDuringQueueTest)
#include "CloseDuringQueueTest.moc"
