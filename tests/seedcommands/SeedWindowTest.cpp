// The seed commands end to end through the real main window on the
// in-process test blog: a seed written for two stored files, opened again
// from its file and from a web address the blog serves, with its
// information, and one of its files downloaded from seed mode; the save dialog's name always ends in ".mirvanel" and the
// overwrite question is about that name.
#include <deque>

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

#include "client/dialogs/MessageBoxes.h"
#include "client/dialogs/Tfrmseedinfo.h"
#include "client/dialogs/Tfrmtrans.h"
#include "common/Base64.h"
#include "engine/TSimpleConfig.h"
#include "engine/Tseedread.h"
#include "engine/Ttistory.h"
#include "tests/seedcommands/SeedTestSupport.h"
#include "tests/support/WindowTestHome.h"
#include "tests/stored/StoredWindowSupport.h"
#include "tests/support/WidgetArtifacts.h"
#include "tools/testblog/BlogPages.h"

using namespace mirvanel;

namespace {

struct StoredFile {
  std::string name;
  std::vector<std::string> parts;  // bytes of each part
  std::string postId;
  std::string Bytes() const {
    std::string all;
    for (const std::string& p : parts) all += p;
    return all;
  }
};

// A file stored as the upload leaves it: its parts as media objects and an
// index post whose file-link block lists their addresses.
void Store(testblog::TestBlog& blog, const StoredFile& file) {
  blog.WithState([&](testblog::BlogState& s) {
    std::string links;
    for (std::size_t i = 0; i < file.parts.size(); ++i) {
      const std::string url = blog.StoreMedia(s, file.name + ".part" + std::to_string(i), file.parts[i]).url;
      if (i) links += '|';
      links += Base64Encode(url);
    }
    testblog::Post p;
    p.id = file.postId;
    p.blogId = "1";
    p.title = file.name;
    p.description = "<filelink>" + links + "</filelink>";
    p.publish = true;
    s.posts[std::stoll(file.postId)] = p;
  });
}

}  // namespace

class SeedWindowTest : public QObject {
  Q_OBJECT
private slots:
  void initTestCase() { test::UseOwnWindowTestHome(); }
  void init() {
    questions_.clear();
    errors_.clear();
    QVERIFY(test::WriteQuietConfig());
    MessageBoxes::SetResponder([this](MessageBoxes::Kind kind, const QString& text) {
      if (kind != MessageBoxes::Kind::Question) {
        errors_ << text;
        return true;
      }
      questions_ << text;
      const bool yes = !answers_.empty() && answers_.front();
      if (!answers_.empty()) answers_.pop_front();
      return yes;
    });
  }
  void cleanup() { MessageBoxes::SetResponder(nullptr); }

  void writeASeedOpenItFromAFileAndTheWebAndDownload() {
    testblog::TestBlog blog;
    testblog::AddBlogPages(blog);
    blog.WithState([](testblog::BlogState& s) { s.AddCategory("문서"); });
    QVERIFY(blog.Start());
    const StoredFile song{"노래 모음.mp3", {std::string(70000, 'a') + "x", std::string(30000, 'b') + "y"}, "21"};
    const StoredFile note{"메모.txt", {"한 조각짜리 파일"}, "22"};
    Store(blog, song);
    Store(blog, note);

    auto window = test::MakeWindow();
    QVERIFY(test::LogIn(*window, blog));
    Ttistory& account = *window->Account();
    QTreeWidgetItem* docs = test::Node(*window, "문서");
    QVERIFY(docs);
    const std::string docsId = docs->data(0, Qt::UserRole).toString().toStdString();
    for (const StoredFile* f : {&song, &note}) {
      Tfilerec rec;
      rec.filename = f->name;
      rec.size = static_cast<std::int64_t>(f->Bytes().size());
      rec.wdate = 46000.25;
      rec.categoryid = docsId;
      rec.postid = f->postId;
      rec.rcount = static_cast<std::int32_t>(f->parts.size());
      QVERIFY(account.AddFileRow(account.ApiUrl(), account.UserId(), rec));
    }
    window->FolderTree()->setCurrentItem(docs);
    QCOMPARE(window->FileCount(), 2);
    window->Command("N30")->trigger();  // select all
    QCOMPARE(window->SelectedRows().size(), 2u);

    // The user types "pair" where pair.mirvanel exists: asked about
    // pair.mirvanel, says no, and the dialog comes again; then "pair.txt",
    // asked again about pair.mirvanel, says yes.
    QTemporaryDir dir;
    const QString seedPath = dir.filePath("pair.mirvanel");
    {
      QFile old(seedPath);
      QVERIFY(old.open(QIODevice::WriteOnly));
      old.write("old seed");
    }
    TSimpleConfig::Instance().userdownfolder.set(dir.path().toStdString());
    answers_ = {false, true};
    std::deque<QString> typed{"pair", "pair.txt"};
    QStringList startFolders;
    QString progressLog;
    test::ModalAnswerer answerer([&](QWidget* w) {
      if (auto* info = qobject_cast<Tfrmseedinfo*>(w)) {
        info->findChild<QLineEdit*>("Edit1")->setText("http://blog.example/");
        info->findChild<QPlainTextEdit*>("Memo1")->setPlainText("두 파일의 알맹이");
        test::SaveWidgetPicture(info, "seed-write-information");
        info->accept();
      } else if (auto* save = qobject_cast<QFileDialog*>(w)) {
        QCOMPARE(save->objectName(), QString("SaveDialog1"));
        QCOMPARE(save->acceptMode(), QFileDialog::AcceptSave);
        startFolders << save->directory().absolutePath();
        QVERIFY(!typed.empty());
        test::AnswerFileDialog(save, dir.filePath(typed.front()));
        typed.pop_front();
      } else if (auto* progress = qobject_cast<Tfrmtrans*>(w)) {
        progressLog = progress->Log()->toPlainText();  // closes by itself when the job succeeds
      }
    });
    window->Command("N6")->trigger();  // returns when the single job's dialog closed
    QTRY_VERIFY(!window->SingleJob());
    QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join("; ")));
    QCOMPARE(questions_.size(), 2);
    for (const QString& q : questions_) QVERIFY2(q.contains("pair.mirvanel"), qPrintable(q));
    QCOMPARE(startFolders.size(), 2);
    QCOMPARE(startFolders[0], dir.path());
    QVERIFY(!QFile::exists(dir.filePath("pair")));
    QVERIFY(!QFile::exists(dir.filePath("pair.txt")));
    QCOMPARE(QString::fromStdString(TSimpleConfig::Instance().c_lastseedurl.get()), QString("http://blog.example/"));
    QVERIFY(window->findChild<Tfrmtrans*>()->Log()->toPlainText().contains("pair.mirvanel 파일로 성공적으로 저장했습니다."));

    // What was written: both files with their parts, title and description.
    {
      auto seed = Tseedread::Create();
      QCOMPARE(seed->LoadSeed(seedPath.toUtf8().constData()), 0);
      QCOMPARE(seed->Title(), std::string("http://blog.example/"));
      QCOMPARE(seed->Description(), std::string("두 파일의 알맹이"));
      QCOMPARE(seed->GetFileCount(), 2);
    }

    // Opened from the file: seed mode with both entries and the information.
    TSimpleConfig::Instance().c_autoseedinfo = true;
    QString shownSite;
    answerer.Set([&](QWidget* w) {
      if (auto* info = qobject_cast<Tfrmseedinfo*>(w)) {
        shownSite = info->findChild<QLabel*>("Label1")->text();
        info->accept();
      }
    });
    window->OpenSeed(seedPath.toUtf8());
    QTRY_COMPARE(window->Mode(), Tfrmmain::ListMode::Seed);
    QTRY_VERIFY(!window->SeedLoading());
    QCOMPARE(shownSite, QString("http://blog.example/"));
    QCOMPARE(window->FileCount(), 2);
    QStringList names;
    for (int i = 0; i < window->FileCount(); ++i) names << QString::fromStdString(window->RowAt(i)->file.filename);
    names.sort();
    QCOMPARE(names, (QStringList{"노래 모음.mp3", "메모.txt"}));
    for (int i = 0; i < window->FileCount(); ++i) {
      const FileListRow* row = window->RowAt(i);
      const SeedEntry* entry = window->OpenedSeed()->GetFileRecord(row->seedIndex);
      QVERIFY(entry);
      const StoredFile& f = entry->name == song.name ? song : note;
      QCOMPARE(entry->size, static_cast<std::int64_t>(f.Bytes().size()));
      QCOMPARE(entry->parts.size(), f.parts.size());
    }
    window->RefreshInfoBar();
    test::SaveWidgetPicture(window.get(), "seed-mode");
    // "이 알맹이의 정보는?" shows it again.
    shownSite.clear();
    window->Command("N34")->trigger();
    QCOMPARE(shownSite, QString("http://blog.example/"));

    // Opened from a web address the blog serves: the same entries.
    window->FolderTree()->setCurrentItem(window->FolderTree()->topLevelItem(0));
    QCOMPARE(window->Mode(), Tfrmmain::ListMode::Folder);
    std::string url;
    {
      QFile written(seedPath);
      QVERIFY(written.open(QIODevice::ReadOnly));
      const std::string bytes = written.readAll().toStdString();
      blog.WithState([&](testblog::BlogState& s) { url = blog.StoreMedia(s, "pair.mirvanel", bytes).url; });
    }
    TSimpleConfig::Instance().c_autoseedinfo = false;
    window->OpenSeed(QByteArray::fromStdString(url));
    QTRY_COMPARE(window->Mode(), Tfrmmain::ListMode::Seed);
    QTRY_VERIFY(!window->SeedLoading());
    QCOMPARE(window->FileCount(), 2);
    QCOMPARE(window->RecentList(), (QStringList{QString::fromStdString(url), seedPath}));
    QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join("; ")));

    // One entry of the seed downloaded from its two parts, byte for byte.
    int songRow = -1;
    for (int i = 0; i < window->FileCount(); ++i)
      if (window->RowAt(i)->file.filename == song.name) songRow = i;
    QVERIFY(songRow >= 0);
    window->SelectRow(songRow);
    QTemporaryDir downloads;
    window->DownloadToFolder(QFile::encodeName(downloads.path()));
    const QString target = downloads.filePath(QString::fromStdString(song.name));
    const auto contents = [&] {
      QFile f(target);
      return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    };
    QTRY_VERIFY_WITH_TIMEOUT(contents() == song.Bytes(), 20000);
    QCOMPARE(QDir(downloads.path()).entryList(QDir::Files), QStringList{QString::fromStdString(song.name)});
    QVERIFY2(errors_.isEmpty(), qPrintable(errors_.join("; ")));
    window->CloseWithoutQuestions();
  }

private:
  QStringList questions_;
  QStringList errors_;
  std::deque<bool> answers_;
};

QTEST_MAIN(SeedWindowTest)
#include "SeedWindowTest.moc"
