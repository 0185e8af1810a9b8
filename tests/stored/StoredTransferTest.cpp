// The transfer commands through the real main window against the in-process
// test blog: the main road (drop, download, move, rename, delete, rebuild),
// the limits of the transfer view and the single job, and the folder
// commands through the blog's admin forms.
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QFile>
#include <QMap>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

#include "client/dialogs/MessageBoxes.h"
#include "client/dialogs/Tfrmdelete.h"
#include "client/dialogs/Tfrmrename.h"
#include "client/dialogs/Tfrmsync.h"
#include "client/dialogs/Tfrmtrans.h"
#include "client/dialogs/Tfrmuploadlist.h"
#include "client/main/FileListModel.h"
#include "client/transfer/Tframetrans.h"
#include "client/widgets/Tadvlistview2.h"
#include "common/LocalDateText.h"
#include "common/SeedFormat.h"
#include "common/TimeHelpers.h"
#include "engine/TPluginManager.h"
#include "engine/TSimpleConfig.h"
#include "engine/Tseedread.h"
#include "engine/Ttistory.h"
#include "engine/Ttransbase.h"
#include "tests/stored/StoredWindowSupport.h"
#include "tests/support/WidgetArtifacts.h"
#include "tests/transfer/TransferPluginStub.h"
#include "tests/support/WindowDrops.h"
#include "tools/testblog/BlogAdmin.h"
#include "tools/testblog/BlogClock.h"
#include "tools/testblog/BlogPages.h"

using namespace mirvanel;
using mirvanel::test::AnswerInputBox;
using mirvanel::test::DropPaths;
using mirvanel::test::ReadBytes;
using mirvanel::test::WriteBytes;
using mirvanel::test::AnswerModal;
using mirvanel::test::LogIn;
using mirvanel::test::Node;

namespace {

// A loaded plug-in with the transfer hook: counts the blocks it is handed.
class CountingHook : public test::TransferPluginStub {
public:
  CountingHook() : TransferPluginStub("counter") {}
  std::int32_t OnUploadData(std::uint8_t**, std::int32_t, std::uint8_t*) noexcept override {
    ++uploads;
    return 0;
  }
  std::int32_t OnDownloadData(std::uint8_t**, std::int32_t, std::uint8_t*) noexcept override {
    ++downloads;
    return 0;
  }
  static inline std::atomic<int> uploads{0};
  static inline std::atomic<int> downloads{0};
};

QByteArray Bytes(int size, int seed) {
  QByteArray out(size, '\0');
  std::uint32_t x = 2463534242u + static_cast<std::uint32_t>(seed);
  for (int i = 0; i < size; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    out[i] = static_cast<char>(x);
  }
  return out;
}


// Drags the list's selected rows onto a folder node; true when the tree took the drag.
bool DragRowsOnto(Tfrmmain& window, QTreeWidgetItem* node) {
  QModelIndexList rows;
  for (int r : window.SelectedRows()) rows << window.FileModel()->index(r, 0);
  std::unique_ptr<QMimeData> data(window.FileModel()->mimeData(rows));
  QWidget* viewport = window.FolderTree()->viewport();
  const QPoint at = window.FolderTree()->visualItemRect(node).center();
  QDragEnterEvent enter(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &enter);
  QDragMoveEvent move(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &move);
  if (!enter.isAccepted() || !move.isAccepted()) return false;
  QDropEvent drop(at, Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(viewport, &drop);
  return true;
}

QStringList Names(Tfrmmain& window) {
  QStringList names;
  for (int i = 0; i < window.FileCount(); ++i) names << QString::fromStdString(window.RowAt(i)->file.filename);
  names.sort();
  return names;
}

std::string NodeId(QTreeWidgetItem* node) { return node->data(0, Qt::UserRole).toString().toStdString(); }

// Every catalogue row of the account's folders as "name|size|folder|post", sorted.
QStringList CatalogueRows(Ttistory& account) {
  QStringList rows;
  for (const Tcategory& c : account.Categories()) {
    account.ListCategoryFiles(c.id);
    for (const Tfilerec& r : account.FileList())
      rows << QString("%1|%2|%3|%4")
                  .arg(QString::fromStdString(r.filename))
                  .arg(r.size)
                  .arg(QString::fromStdString(r.categoryid), QString::fromStdString(r.postid));
  }
  rows.sort();
  return rows;
}

// Chooses path in a file dialog as a user types it (a file name, or for a
// folder dialog the folder itself) and presses OK.
void Choose(QFileDialog* d, const QString& path) {
  auto* name = d->findChild<QLineEdit*>("fileNameEdit");
  if (d->fileMode() == QFileDialog::Directory) {
    d->setDirectory(path);
    if (name) name->clear();
  } else {
    d->setDirectory(QFileInfo(path).path());
    if (name) name->setText(QFileInfo(path).fileName());
  }
  static_cast<QDialog*>(d)->accept();
}

void SelectAll(Tfrmmain& window) { window.Command("N30")->trigger(); }

// "파일목록 가져오기" the blog interface's way; true once the rebuild and the
// folder reload after it have ended.
bool RebuildByRecentPosts(Tfrmmain& window) {
  AnswerModal<Tfrmsync>(&window, [](Tfrmsync* d) {
    d->findChild<QRadioButton*>("RadioButton1")->setChecked(true);
    d->BitBtn1Click();
  });
  window.Command("TBItem4")->trigger();
  return QTest::qWaitFor([&] { return !window.SingleJob(); }, 5000) &&
         QTest::qWaitFor([&] { return !window.FolderCallRunning(); }, 5000);
}

}  // namespace

class StoredTransferTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase() { test::UseOwnWindowTestHome(); }
  void init() {
    boxes_.clear();
    answer_ = true;
    MessageBoxes::SetResponder([this](MessageBoxes::Kind, const QString& text) {
      boxes_ << text;
      return answer_;
    });
  }
  void cleanup() { MessageBoxes::SetResponder(nullptr); }

  // Log in, drop two files on a folder, download them, move one, rename it
  // keeping its date, delete it, rebuild the catalogue twice.
  void mainRoad() {
    testblog::TestBlog blog;
    testblog::AddBlogPages(blog);
    testblog::AddBlogAdmin(blog);
    blog.WithState([](testblog::BlogState& s) {
      s.AddCategory("문서");
      s.AddCategory("사진");
    });
    QVERIFY(blog.Start());
    QTemporaryDir dir;
    const QByteArray local = QFile::encodeName(dir.path());
    const QByteArray first = local + "/보고서 1.bin";
    const QByteArray second = local + "/b.dat";
    QVERIFY(WriteBytes(first, Bytes(1500000, 1)));
    QVERIFY(WriteBytes(second, Bytes(70001, 2)));
    QVERIFY(QDir().mkdir(dir.filePath("sub")));

    auto window = test::MakeWindow();
    QVERIFY(LogIn(*window, blog));
    QVERIFY(window->Plugins()->AddPlugin(ComPtr<IBasePlugin>::Adopt(new CountingHook)));
    Ttistory& account = *window->Account();
    window->FolderTree()->setCurrentItem(Node(*window, "문서"));
    const std::string docs = window->SelectedCategoryId();

    // The drop: two upload rows' files become catalogue rows and list items.
    DropPaths(window->FileList()->ReportView()->viewport(), {first, local + "/sub", second});
    QVERIFY(boxes_.isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(window->FileCount(), 2, 20000);
    QCOMPARE(Names(*window), (QStringList{"b.dat", "보고서 1.bin"}));
    const QStringList uploaded = CatalogueRows(account);
    QCOMPARE(uploaded.size(), 2);
    for (const QString& row : uploaded) QVERIFY2(row.contains("|" + QString::fromStdString(docs) + "|"), qPrintable(row));
    test::SaveWidgetPicture(window.get(), "stored-uploaded");

    // Both down into a folder, byte for byte.
    QTemporaryDir down;
    SelectAll(*window);
    window->DownloadToFolder(QFile::encodeName(down.path()));
    auto* transfers = window->findChild<Tframetrans*>("frametrans");
    QTRY_COMPARE_WITH_TIMEOUT(transfers->CountRunning("download"), 0, 20000);
    QCOMPARE(ReadBytes(down.filePath("보고서 1.bin")), Bytes(1500000, 1));
    QCOMPARE(ReadBytes(down.filePath("b.dat")), Bytes(70001, 2));
    // Every loaded plug-in with the transfer hook saw the blocks both ways.
    QVERIFY(CountingHook::uploads > 0);
    QVERIFY(CountingHook::downloads > 0);

    // One dragged onto 사진: moved on the blog and in the catalogue; refused onto the shown folder.
    int small = window->RowAt(0)->file.filename == "b.dat" ? 0 : 1;
    window->SelectRow(small);
    const Tfilerec moving = window->RowAt(small)->file;
    QVERIFY(!DragRowsOnto(*window, Node(*window, "문서")));
    QTreeWidgetItem* pics = Node(*window, "사진");
    QVERIFY(DragRowsOnto(*window, pics));
    QTRY_COMPARE(Names(*window), QStringList{"보고서 1.bin"});
    QTRY_VERIFY(!window->SingleJob());
    blog.WithState([&](testblog::BlogState& s) {
      QCOMPARE(s.FindPost(moving.postid)->categories, std::vector<std::string>{"사진"});
    });
    window->FolderTree()->setCurrentItem(pics);
    QCOMPARE(Names(*window), QStringList{"b.dat"});
    QCOMPARE(window->RowAt(0)->file.categoryid, NodeId(pics));

    // Rename keeping the date: the forbidden characters go.
    window->SelectRow(0);
    const double date = window->RowAt(0)->file.wdate;
    AnswerModal<Tfrmrename>(window.get(), [](Tfrmrename* d) {
      d->findChild<QLineEdit*>()->setText("새 <이름>?.dat");
      d->findChild<QCheckBox*>("CheckBox1")->setChecked(true);
      d->BitBtn1Click();
    });
    window->Command("N11")->trigger();
    QTRY_VERIFY(!window->FolderCallRunning());
    QCOMPARE(Names(*window), QStringList{"새 이름.dat"});
    QCOMPARE(FileListModel::DateText(window->RowAt(0)->file.wdate), FileListModel::DateText(date));
    blog.WithState([&](testblog::BlogState& s) { QCOMPARE(s.FindPost(moving.postid)->title, std::string("새 이름.dat")); });
    QVERIFY(CatalogueRows(account).join(",").contains("새 이름.dat"));

    // Delete it: gone on the blog and in the list; the question names it.
    window->SelectRow(0);
    window->Command("N3")->trigger();
    QCOMPARE(boxes_.value(0), QString("\"새 이름.dat\" 삭제하시겠습니까?"));
    QTRY_VERIFY(!window->SingleJob());
    QCOMPARE(window->FileCount(), 0);
    blog.WithState([&](testblog::BlogState& s) { QVERIFY(!s.FindPost(moving.postid)); });
    const QStringList before = CatalogueRows(account);
    QCOMPARE(before.size(), 1);

    // Rebuild from the blog: the same rows, a dated backup, "[1]" the second time.
    // The first backup's notice is answered "no": it is not shown again.
    TSimpleConfig::Instance().c_backup_alert = true;
    answer_ = false;
    const QString backups = QString::fromStdString(account.BackupFolder());
    const QString today = QString::fromStdString(FormatLocalDateTime(LocalNow()).substr(0, 10));
    for (int round = 0; round < 2; ++round) {
      QVERIFY(RebuildByRecentPosts(*window));
      QCOMPARE(window->FolderTree()->topLevelItemCount(), 1);
      QCOMPARE(CatalogueRows(account), before);
    }
    QVERIFY(QFile::exists(backups + "/main_" + today + ".db"));
    QVERIFY(QFile::exists(backups + "/main_" + today + "[1].db"));
    QCOMPARE(boxes_.size(), 2);
    QCOMPARE(boxes_.value(1), "main_" + today + ".db 백업파일이 저장되었습니다.\r\n\r\n이 백업저장 확인 메세지를 계속 "
                                            "보시겠습니까?");
    QVERIFY(!TSimpleConfig::Instance().c_backup_alert);
    window->CloseWithoutQuestions();
  }

  // A newcomer's road on the demo blog: three files dropped on the top folder
  // (the blog itself), then "파일목록 가져오기": all three are listed again,
  // each with the date its upload wrote.
  void topFolderRoad() {
    testblog::TestBlog blog;
    blog.WithState([](testblog::BlogState& s) { s.AddCategory("문서"); });
    QVERIFY(blog.Start());
    QTemporaryDir dir;
    const QByteArray local = QFile::encodeName(dir.path());
    const QStringList names{"a b.bin", "메모.txt", "사진 (1).jpg"};
    std::vector<QByteArray> paths;
    for (int i = 0; i < names.size(); ++i) {
      paths.push_back(local + "/" + names[i].toUtf8());
      QVERIFY(WriteBytes(paths.back(), Bytes(1000 + i, 10 + i)));
    }
    auto window = test::MakeWindow();
    QVERIFY(LogIn(*window, blog));
    QTreeWidgetItem* top = window->FolderTree()->topLevelItem(0);
    window->FolderTree()->setCurrentItem(top);
    DropPaths(window->FileList()->ReportView()->viewport(), paths);
    QTRY_COMPARE_WITH_TIMEOUT(window->FileCount(), 3, 20000);
    auto* transfers = window->findChild<Tframetrans*>("frametrans");
    QTRY_COMPARE(transfers->CountRunning("upload"), 0);
    QMap<QString, double> uploaded;
    for (int i = 0; i < window->FileCount(); ++i)
      uploaded[QString::fromStdString(window->RowAt(i)->file.filename)] = window->RowAt(i)->file.wdate;
    QCOMPARE(uploaded.keys(), names);

    QVERIFY(RebuildByRecentPosts(*window));
    window->FolderTree()->setCurrentItem(window->FolderTree()->topLevelItem(0));
    QCOMPARE(Names(*window), names);
    for (int i = 0; i < window->FileCount(); ++i) {
      const Tfilerec& file = window->RowAt(i)->file;
      const QString name = QString::fromStdString(file.filename);
      // The date the upload wrote into its post, shown as it was listed.
      std::string written;
      blog.WithState([&](testblog::BlogState& s) { written = s.FindPost(file.postid)->dateCreated; });
      std::int64_t seconds = 0;
      QVERIFY(testblog::SentDateUnix(written, seconds));
      QCOMPARE(FileListModel::DateText(file.wdate), FileListModel::DateText(UnixToDateTime(seconds)));
      QVERIFY2(std::abs(file.wdate - uploaded[name]) * 86400 < 60, qPrintable(name));
    }
    window->CloseWithoutQuestions();
  }

  // The limits: one upload, three downloads with a seed download among them,
  // no drop while a single job runs, nothing to upload in a folder-only drop.
  // A queue long enough that stored files reach the open folder in batches:
  // every file gets one list row and one catalogue row, and reading the
  // folder again shows the same.
  void longQueueListsEveryFile() {
    testblog::TestBlog blog;
    blog.WithState([](testblog::BlogState& s) { s.AddCategory("문서"); });
    QVERIFY(blog.Start());
    QTemporaryDir dir;
    std::vector<QByteArray> paths;
    QStringList expected;
    for (int i = 0; i < 300; ++i) {
      const QString name = QString("조각 %1.bin").arg(i);
      paths.push_back(QFile::encodeName(dir.filePath(name)));
      QVERIFY(WriteBytes(paths.back(), Bytes(100 + i, i)));
      expected << name;
    }
    expected.sort();
    auto window = test::MakeWindow();
    QVERIFY(LogIn(*window, blog));
    window->FolderTree()->setCurrentItem(Node(*window, "문서"));
    auto* transfers = window->findChild<Tframetrans*>("frametrans");
    DropPaths(window->FileList()->ReportView()->viewport(), paths);
    QTRY_COMPARE_WITH_TIMEOUT(transfers->CountRunning("upload"), 1, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(transfers->CountRunning("upload"), 0, 60000);
    QVERIFY(boxes_.isEmpty());
    QTRY_COMPARE(window->FileCount(), 300);
    QCOMPARE(Names(*window), expected);
    QCOMPARE(CatalogueRows(*window->Account()).size(), 300);
    window->FolderTree()->setCurrentItem(window->FolderTree()->topLevelItem(0));
    window->FolderTree()->setCurrentItem(Node(*window, "문서"));
    QCOMPARE(Names(*window), expected);
  }

  void limits() {
    testblog::TestBlog blog;
    blog.WithState([](testblog::BlogState& s) { s.AddCategory("문서"); });
    QVERIFY(blog.Start());
    QTemporaryDir dir;
    const QByteArray file = QFile::encodeName(dir.path()) + "/a.bin";
    QVERIFY(WriteBytes(file, Bytes(1000, 3)));
    auto window = test::MakeWindow();
    QVERIFY(LogIn(*window, blog));
    auto* transfers = window->findChild<Tframetrans*>("frametrans");
    QWidget* list = window->FileList()->ReportView()->viewport();

    DropPaths(list, {QFile::encodeName(dir.path())});
    QTRY_COMPARE(boxes_.value(0), QString("업로드 할 파일이 없습니다."));

    blog.StallNext(20);  // every transfer hangs until cancelled
    DropPaths(list, {file});
    QTRY_COMPARE(transfers->CountRunning("upload"), 1);
    DropPaths(list, {file});
    QTRY_COMPARE(boxes_.value(1), QString("최대 동시업로드 갯수 1개로 제한됩니다.\r\n\r\n그 이상은 서버에서 정상적으로 "
                                      "처리가 되지 않을수 있습니다."));

    // A seed download and two stored-file downloads; the fourth is refused.
    QTemporaryDir down;
    ComPtr<Tseedread> seed = Tseedread::Create();
    SeedImage image("", "", 1);
    image.AddFile(SeedEntry{"s.bin", 10, 1, 46000.0, {blog.Url("/attachment/1/s.bin")}});
    QCOMPARE(seed->ReadSeed(image.Bytes()), 0);
    window->ShowSeedList(seed.get());
    window->SelectRow(0);
    window->DownloadToFolder(QFile::encodeName(down.path()));
    Ttistory& account = *window->Account();
    const Tfilerec rec{0, "x.bin", 10, 46000.0, "0", "77", 1};
    QVERIFY(account.AddFileRow(account.ApiUrl(), account.UserId(), rec));
    window->FolderTree()->setCurrentItem(Node(*window, "문서"));
    window->FolderTree()->setCurrentItem(Node(*window, ""));
    window->SelectRow(0);
    window->DownloadToFolder(QFile::encodeName(down.path()));
    window->DownloadToFolder(QFile::encodeName(down.path()));
    QCOMPARE(transfers->CountRunning("download"), 3);
    window->DownloadToFolder(QFile::encodeName(down.path()));
    QCOMPARE(boxes_.value(2), QString("최대 동시다운로드 갯수 3개 입니다."));
    QCOMPARE(transfers->CountRunning("download"), 3);

    // A drop while a delete runs.
    bool dropped = false;
    QTimer::singleShot(200, window.get(), [&] {
      DropPaths(list, {file});
      dropped = true;
      window->SingleJob()->Cancel(false);
      test::AnswerModal<Tfrmtrans>(window.get(), [&](Tfrmtrans* d) {
        QTRY_VERIFY(!window->SingleJob());
        d->Button1()->click();
      });
    });
    window->Command("N3")->trigger();  // returns when the progress dialog closes
    QVERIFY(dropped);
    QCOMPARE(boxes_.value(4), QString("작업중입니다."));
    blog.ClearFaults();
    window->CloseWithoutQuestions();
  }

  // Folder commands through the admin forms; the tree is rebuilt after each.
  void folderCommands() {
    testblog::TestBlog blog;
    testblog::AddBlogPages(blog);
    testblog::AddBlogAdmin(blog);
    blog.WithState([](testblog::BlogState& s) {
      s.AddCategory("A");
      s.AddCategory("B");
    });
    QVERIFY(blog.Start());
    auto window = test::MakeWindow();
    QVERIFY(LogIn(*window, blog));
    auto select = [&](const QString& path) {
      QTreeWidgetItem* node = Node(*window, path);
      if (node) window->FolderTree()->setCurrentItem(node);
      return node != nullptr;
    };
    auto run = [&](const char* command, const QString* answer) {
      if (answer) AnswerInputBox(window.get(), answer);
      window->Command(command)->trigger();
      return QTest::qWaitFor([&] { return !window->FolderCallRunning(); }, 10000);
    };

    // Create under A; a folder of the second level gets no sub-folder.
    QVERIFY(select("A"));
    const QString made = "새폴더";
    QVERIFY(run("N7", &made));
    QVERIFY(Node(*window, "A/새폴더"));
    QCOMPARE(window->SelectedFolderPath(), QString("A"));  // the refresh kept the folder
    // F4 in the tree, although the seed menu's F4 is window-wide.
    AnswerInputBox(window.get(), &made);
    window->FolderTree()->setFocus();
    QTest::keyClick(window->FolderTree(), Qt::Key_F4);
    QTRY_COMPARE(boxes_.value(0), QString("하위폴더에 같은 이름이 있습니다"));
    QVERIFY(select("A/새폴더"));
    QVERIFY(run("N7", nullptr));  // refused before asking for a name
    QCOMPARE(boxes_.value(1), QString("폴더는 하위 2단계 까지만 허용됩니다."));

    // Rename B; move it up before A.
    QVERIFY(select("B"));
    const QString renamed = "B2";
    QVERIFY(run("N14", &renamed));
    QVERIFY(Node(*window, "B2"));
    QVERIFY(!Node(*window, "B"));
    QVERIFY(select("B2"));
    QVERIFY(run("N23", nullptr));
    QCOMPARE(window->FolderTree()->topLevelItem(0)->child(0)->text(0), QString("B2"));
    QVERIFY(select("B2"));
    QVERIFY(run("N25", nullptr));
    QCOMPARE(window->FolderTree()->topLevelItem(0)->child(1)->text(0), QString("B2"));

    // Delete: the root and a folder with children are refused; B2 goes after the warning.
    QVERIFY(select(""));
    QVERIFY(!window->Command("N8")->isEnabled());
    window->Command("N8")->setEnabled(true);  // the command itself refuses too
    window->Command("N8")->trigger();
    QCOMPARE(boxes_.value(2), QString("이 폴더는 삭제할 수 없습니다."));
    QVERIFY(select("A"));
    window->Command("N8")->trigger();
    QCOMPARE(boxes_.value(3), QString("하위폴더가 있어 삭제할 수 없습니다."));
    QVERIFY(select("B2"));
    AnswerModal<Tfrmdelete>(window.get(), [](Tfrmdelete* d) {
      d->findChild<QCheckBox*>("CheckBox1")->setChecked(true);
      d->findChild<QPushButton*>("BitBtn1")->click();
    });
    QVERIFY(run("N8", nullptr));
    QVERIFY(!Node(*window, "B2"));
    QCOMPARE(boxes_.size(), 4);
    window->CloseWithoutQuestions();
  }

  // The other roads in and out: the file dialog (remembering its folder),
  // an upload list file, the save dialog for one file, the folder dialog
  // for several, and the local folder frame's folder.
  void dialogRoads() {
    testblog::TestBlog blog;
    QVERIFY(blog.Start());
    QTemporaryDir dir;
    const QByteArray local = QFile::encodeName(dir.path());
    QVERIFY(WriteBytes(local + "/one.bin", Bytes(3000, 4)));
    QVERIFY(WriteBytes(local + "/two.bin", Bytes(5000, 5)));
    QVERIFY(WriteBytes(local + "/list.txt", local + "/two.bin\r\n" + local + "/missing.bin\r\n"));
    auto window = test::MakeWindow();
    QVERIFY(LogIn(*window, blog));
    auto* transfers = window->findChild<Tframetrans*>("frametrans");

    AnswerModal<QFileDialog>(window.get(), [&](QFileDialog* d) {
      Choose(d, dir.filePath("one.bin"));
    });
    window->Command("N4")->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(window->FileCount(), 1, 10000);
    QCOMPARE(QString::fromStdString(TSimpleConfig::Instance().lastdir.get()), dir.path());
    QTRY_COMPARE(transfers->CountRunning("upload"), 0);

    // The list file: its checked rows are uploaded (a missing file fails in the transfer view).
    AnswerModal<QFileDialog>(window.get(), [&](QFileDialog* d) {
      QObject* owner = d->parent();
      Choose(d, dir.filePath("list.txt"));
      AnswerModal<Tfrmuploadlist>(owner, [](Tfrmuploadlist* list) {
        QCOMPARE(list->CheckedPaths().size(), 2u);
        list->accept();
      });
    });
    window->Command("N36")->trigger();
    QCOMPARE(boxes_.value(0),
             QString("업로드 리스트파일은 한줄에 한개씩 업로드 파일위치,파일이름이 표시된 텍스트파일 입니다."));
    QTRY_COMPARE_WITH_TIMEOUT(window->FileCount(), 2, 10000);
    QTRY_COMPARE(transfers->CountRunning("upload"), 0);

    // One file: the save dialog names the file.
    QTemporaryDir down;
    const int one = window->RowAt(0)->file.filename == "one.bin" ? 0 : 1;
    window->SelectRow(one);
    AnswerModal<QFileDialog>(window.get(), [&](QFileDialog* d) {
      Choose(d, down.filePath("renamed.bin"));
    });
    window->Command("N2")->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(ReadBytes(down.filePath("renamed.bin")), Bytes(3000, 4), 10000);
    QCOMPARE(QString::fromStdString(TSimpleConfig::Instance().userdownfolder.get()), down.path());

    // Several: the folder dialog.
    QVERIFY(QDir(down.path()).mkdir("all"));
    window->Command("N30")->trigger();
    AnswerModal<QFileDialog>(window.get(), [&](QFileDialog* d) {
      Choose(d, down.filePath("all"));
    });
    window->Command("N2")->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(ReadBytes(down.filePath("all/two.bin")), Bytes(5000, 5), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(ReadBytes(down.filePath("all/one.bin")), Bytes(3000, 4), 10000);

    // The local folder frame's folder: one file lands under its own name.
    QVERIFY(!window->Command("N24")->isEnabled());
    QVERIFY(QDir(down.path()).mkdir("frame"));
    const QByteArray frame = QFile::encodeName(down.filePath("frame"));
    window->SetLocalFramePath([frame] { return frame; });
    window->SelectRow(one);
    QVERIFY(window->Command("N24")->isEnabled());
    window->Command("N24")->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(ReadBytes(down.filePath("frame/one.bin")), Bytes(3000, 4), 10000);
    window->SetLocalFramePath({});

    // Forgotten by the catalogue only: the blog keeps the file's post.
    const std::string kept = window->RowAt(one)->file.postid;
    window->SelectRow(one);
    window->Command("N12")->trigger();
    QCOMPARE(boxes_.value(1), QString("로컬목록에서만 삭제가 됩니다. 블로그에는 파일이 계속 남아있습니다.\r\n로컬목록에서만 "
                                      "삭제할까요?"));
    QCOMPARE(window->FileCount(), 1);
    QCOMPARE(CatalogueRows(*window->Account()).size(), 1);
    blog.WithState([&](testblog::BlogState& s) { QVERIFY(s.FindPost(kept)); });
    QCOMPARE(boxes_.size(), 2);
    window->CloseWithoutQuestions();
  }

private:
  QStringList boxes_;
  bool answer_ = true;
};

QTEST_MAIN(StoredTransferTest)
#include "StoredTransferTest.moc"
