// The sound behaviour where the plain reading of the commands would lose or
// corrupt data: delete commits row by row, a failed backup stops the
// rebuild, a rename to nothing sends nothing, a seed entry's name cannot
// leave the download folder, and a drop keeps path bytes that are not UTF-8.
#include <atomic>
#include <cstdio>
#include <chrono>
#include <thread>

#include <sqlite3.h>

#include <QAction>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QMimeData>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

#include "client/dialogs/MessageBoxes.h"
#include "client/dialogs/Tfrmrename.h"
#include "client/dialogs/Tfrmsync.h"
#include "client/dialogs/Tfrmtrans.h"
#include "client/transfer/Tframetrans.h"
#include "client/widgets/Tadvlistview2.h"
#include "common/SeedFormat.h"
#include "engine/TSimpleConfig.h"
#include "engine/Tseedread.h"
#include "engine/Ttistory.h"
#include "tests/stored/StoredWindowSupport.h"

using namespace mirvanel;
using mirvanel::test::AnswerModal;
using mirvanel::test::LogIn;

namespace {

int CatalogueRowCount(const std::string& path) {
  // Opens its own read-only connection, so it counts only rows the window's connection has
  // committed; the result stays -1 when opening, preparing or stepping the count query fails.
  sqlite3* db = nullptr;
  int count = -1;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "select count(*) from files", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      count = sqlite3_column_int(st, 0);
    // sqlite3_finalize and sqlite3_close both accept a null handle, so these run even when the
    // open or the prepare failed.
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return count;
}

// True if any request in the test blog's log used this XML-RPC method name; the tests use it to
// prove that a command sent nothing.
bool Called(testblog::TestBlog& blog, const std::string& method) {
  for (const testblog::LoggedRequest& r : blog.Log())
    if (r.rpcMethod == method) return true;
  return false;
}

// Writes a ten-byte catalogue row tied to the given post id straight into the account's catalogue,
// without any upload.
void AddStoredFile(Ttistory& account, const std::string& name, const std::string& post) {
  const Tfilerec rec{0, name, 10, 46000.0, "0", post, 1};
  account.AddFileRow(account.ApiUrl(), account.UserId(), rec);
}

}  // namespace

class StoredFaultsTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase() { test::UseOwnWindowTestHome(); }
  // Every message box is recorded in boxes_ and answered yes, so confirmations such as the delete
  // question go ahead without a modal.
  void init() {
    boxes_.clear();
    MessageBoxes::SetResponder([this](MessageBoxes::Kind, const QString& text) {
      boxes_ << text;
      return true;
    });
  }
  void cleanup() { MessageBoxes::SetResponder(nullptr); }

  // The first file's row is gone from the catalogue file, for any other
  // reader, while the blog still works on the second.
  void deleteCommitsEachFileAsItsAnswerArrives() {
    testblog::TestBlog blog;
    // Gates the blog's answer for post "2", so the test can read the catalogue after the first
    // delete has finished and before the second one has.
    std::atomic<bool> release{false};
    blog.WithState([](testblog::BlogState& s) {
      for (const char* id : {"1", "2"}) {
        testblog::Post p;
        p.id = id;
        s.posts[std::stoll(id)] = p;
      }
      s.nextPostId = 3;
    });
    blog.RegisterMethod("blogger.deletePost", [&release](testblog::TestBlog&, testblog::BlogState& s,
                                                         const std::vector<testblog::XmlRpcValue>& p) {
      const std::string id = p.at(1).AsText();
      // Only post 2 waits. It polls every 10 ms up to 1000 times, about 10 s, so the handler
      // cannot hang if release is never set.
      for (int i = 0; id == "2" && i < 1000 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      s.posts.erase(std::stoll(id));
      return testblog::XmlRpcValue::Bool(true);
    });
    QVERIFY(blog.Start());
    auto window = test::MakeWindow();
    QVERIFY(LogIn(*window, blog));
    Ttistory& account = *window->Account();
    AddStoredFile(account, "a.bin", "1");
    AddStoredFile(account, "b.bin", "2");
    // Clearing the current item and then setting it again makes the tree report a change, so the
    // folder's list is reloaded and shows both new rows.
    window->FolderTree()->setCurrentItem(nullptr);
    window->FolderTree()->setCurrentItem(window->FolderTree()->topLevelItem(0));
    // N30 selects every row, so N3 deletes both files.
    window->Command("N30")->trigger();
    QCOMPARE(window->FileCount(), 2);
    const std::string path = account.CataloguePath();
    // The baseline count, read before any delete.
    const int before = CatalogueRowCount(path);
    int seenMidway = -1;
    // This timer runs on the window's event loop while N3's modal dialog is open. Once the list is
    // down to one row, the first delete has been answered, so its row must already be gone from
    // the file.
    auto* poll = new QTimer(window.get());
    connect(poll, &QTimer::timeout, poll, [&] {
      if (seenMidway < 0 && window->FileCount() == 1) {
        seenMidway = CatalogueRowCount(path);
        release = true;
        poll->stop();
      }
    });
    poll->start(10);
    window->Command("N3")->trigger();  // the job's dialog; returns once it closed
    // Set again in case the poll never saw a single row, so the blog handler stops waiting and the
    // checks below still run.
    release = true;
    QCOMPARE(boxes_.value(0), QString("2개의 파일을 삭제하시겠습니까?"));
    // With two rows before the deletes, the count is 1 midway and 0 at the end.
    QCOMPARE(seenMidway, before - 1);
    QCOMPARE(CatalogueRowCount(path), before - 2);
    window->CloseWithoutQuestions();
  }

  // No backup, no rebuild: the error is shown and the blog is not asked.
  void rebuildWithoutBackupDoesNotStart() {
    testblog::TestBlog blog;
    QVERIFY(blog.Start());
    auto window = test::MakeWindow();
    QVERIFY(LogIn(*window, blog));
    const QString folder = QString::fromStdString(window->Account()->BackupFolder());
    // A plain file put where the backup folder belongs makes creating the backup fail.
    QDir(folder).removeRecursively();
    QFile blocker(folder);  // a file where the backup folder should be
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Picks RadioButton1 and confirms, the same rebuild choice that RebuildByRecentPosts makes.
    AnswerModal<Tfrmsync>(window.get(), [](Tfrmsync* d) {
      d->findChild<QRadioButton*>("RadioButton1")->setChecked(true);
      d->BitBtn1Click();
    });
    window->Command("TBItem4")->trigger();
    QCOMPARE(boxes_.size(), 1);
    QVERIFY(!boxes_[0].isEmpty());
    // No single job was started, and the posts request that a rebuild would make was never sent.
    QVERIFY(!window->SingleJob());
    QVERIFY(!Called(blog, "metaWeblog.getRecentPosts"));
    // Removes the blocking file so later tests that share the window test home can create the
    // backup folder.
    QFile::remove(folder);
    window->CloseWithoutQuestions();
  }

  // A name that is only forbidden characters: refused, nothing sent.
  void renameToNothingSendsNothing() {
    testblog::TestBlog blog;
    QVERIFY(blog.Start());
    auto window = test::MakeWindow();
    QVERIFY(LogIn(*window, blog));
    AddStoredFile(*window->Account(), "a.bin", "1");
    window->FolderTree()->setCurrentItem(nullptr);
    window->FolderTree()->setCurrentItem(window->FolderTree()->topLevelItem(0));
    // Selects the only row, which N11 renames.
    window->SelectRow(0);
    AnswerModal<Tfrmrename>(window.get(), [](Tfrmrename* d) {
      // Every one of these characters is stripped as forbidden, so the name is left empty.
      d->findChild<QLineEdit*>()->setText("<>?*|");
      d->BitBtn1Click();
    });
    window->Command("N11")->trigger();
    QVERIFY(!window->FolderCallRunning());
    QCOMPARE(boxes_, QStringList{"파일이름을 입력해 주세요."});
    QVERIFY(!Called(blog, "metaWeblog.getPost"));
    QVERIFY(!Called(blog, "metaWeblog.editPost"));
    // The refused rename leaves the row's name unchanged.
    QCOMPARE(window->RowAt(0)->file.filename, std::string("a.bin"));
    window->CloseWithoutQuestions();
  }

  // A seed entry named "../up.bin" is written inside the chosen folder.
  void seedNameStaysInTheFolder() {
    testblog::TestBlog blog;
    QVERIFY(blog.Start());
    std::string url;
    // Stores ten bytes on the blog and keeps their URL for the seed entry.
    blog.WithState([&](testblog::BlogState& s) { url = blog.StoreMedia(s, "up.bin", "0123456789").url; });
    QTemporaryDir dir;
    QVERIFY(QDir().mkdir(dir.filePath("down")));
    auto window = test::MakeWindow();
    ComPtr<Tseedread> seed = Tseedread::Create();
    SeedImage image("", "", 1);
    image.AddFile(SeedEntry{"../up.bin", 10, 1, 46000.0, {url}});
    // 0 here means the seed image was read without error.
    QCOMPARE(seed->ReadSeed(image.Bytes()), 0);
    window->ShowSeedList(seed.get());
    window->SelectRow(0);
    window->DownloadToFolder(QFile::encodeName(dir.filePath("down")));
    auto* transfers = window->findChild<Tframetrans*>("frametrans");
    QTRY_COMPARE_WITH_TIMEOUT(transfers->CountRunning("download"), 0, 10000);
    // The slash is dropped from the entry's name, so "../up.bin" lands as "..up.bin" inside down,
    // and nothing is written in the parent folder.
    QFile got(dir.filePath("down/..up.bin"));
    QVERIFY(got.open(QIODevice::ReadOnly));
    QCOMPARE(got.readAll(), QByteArray("0123456789"));
    QVERIFY(!QFile::exists(dir.filePath("up.bin")));
    window->CloseWithoutQuestions();
  }

  // A dropped file whose name is not UTF-8 is uploaded from its own bytes.
  void dropKeepsPathBytes() {
    testblog::TestBlog blog;
    QVERIFY(blog.Start());
    QTemporaryDir dir;
    // The file name is raw bytes appended to the encoded folder path. It is created with fopen, so
    // no text conversion touches it.
    const QByteArray path = QFile::encodeName(dir.path()) + "/\xb1\xe8\xff.bin";
    {
      FILE* f = std::fopen(path.constData(), "wb");
      QVERIFY(f);
      std::fputs("bytes", f);
      std::fclose(f);
    }
    auto window = test::MakeWindow();
    QVERIFY(LogIn(*window, blog));
    QMimeData data;
    // toPercentEncoding("/") escapes every byte except unreserved characters and '/', so the URI
    // carries the raw name bytes as %XX. The drop handler must decode them back to the same bytes.
    data.setData("text/uri-list", "file://" + path.toPercentEncoding("/") + "\r\n");
    QWidget* list = window->FileList()->ReportView()->viewport();
    const QPoint at = list->rect().center();
    // The enter event comes first so the viewport accepts the drag before the drop arrives.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list, &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list, &drop);
    QVERIFY(boxes_.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(window->FileCount(), 1, 10000);
    // Five is the length of "bytes", which shows the upload read the file through its original
    // byte path.
    QCOMPARE(window->RowAt(0)->file.size, 5);
    window->CloseWithoutQuestions();
    std::remove(path.constData());  // a name QTemporaryDir cannot spell
  }

private:
  QStringList boxes_;
};

QTEST_MAIN(StoredFaultsTest)
#include "StoredFaultsTest.moc"
