// The whole program as a user meets it: the real main window with the build's
// plug-in folder (both plug-ins loaded by the plug-in manager), against the
// in-process test blog, driven through the controls' object names and the
// message-box seam. The steps run in order and share one window, as one
// user's session does; a step skips when the step it builds on failed.
#include <cmath>
#include <map>

#include <QAbstractScrollArea>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>

#include "client/dialogs/MessageBoxes.h"
#include "client/host/TPluginHost.h"
#include "client/login/Tfrmlogin.h"
#include "client/main/FileListModel.h"
#include "client/main/Tfrmmain.h"
#include "client/transfer/Tframetrans.h"
#include "client/widgets/Tballoon.h"
#include "client/widgets/TzAPIBalloon.h"
#include "client/widgets/TzBalloonWindow.h"
#include "client/widgets/Tadvlistview2.h"
#include "common/RegistryHelpers.h"
#include "engine/TPluginManager.h"
#include "engine/TSimpleConfig.h"
#include "engine/TTCPHttpDaemon.h"
#include "engine/Tseedread.h"
#include "engine/Ttistory.h"
#include "tests/audio/TestSounds.h"
#include "tests/program/ProgramSupport.h"
#include "tools/testblog/BlogAdmin.h"
#include "tools/testblog/BlogPages.h"
#include "tools/testblog/TestBlog.h"

using namespace mirvanel;
namespace testblog = mirvanel::testblog;

namespace {

const QString kFolder = QStringLiteral("내 파일");
const QString kMusic = QStringLiteral("노래.mp3");
const QString kPicture = QStringLiteral("그림.png");
const QString kData = QStringLiteral("자료.bin");
constexpr qint64 kPart = 1 << 20;  // the login dialog's split size, 1 MiB
constexpr double kSegmentSeconds = 1.0;
const double kAmplitudes[] = {0.1, 0.3, 0.6};  // the music's three seconds, each louder

QStringList Sorted(QStringList names) {
  names.sort();
  return names;
}

QAction* FindItem(const QMenu* menu, const QString& caption) {
  for (QAction* a : menu->actions()) {
    if (a->text() == caption) return a;
    if (QMenu* sub = a->menu())
      if (QAction* found = FindItem(sub, caption)) return found;
  }
  return nullptr;
}

QAction* ActionByShortcut(QWidget* window, const QKeySequence& key) {
  for (QAction* a : window->findChildren<QAction*>())
    if (a->shortcut() == key) return a;
  return nullptr;
}

QAction* ActionByText(QWidget* window, const QString& text) {
  for (QAction* a : window->findChildren<QAction*>())
    if (a->text() == text) return a;
  return nullptr;
}

// Types the name as a user does and accepts.
void AnswerFileDialog(QWidget* dialog, const QString& path) {
  dialog->findChild<QLineEdit*>("fileNameEdit")->setText(path);
  QMetaObject::invokeMethod(dialog, "accept");
}

bool IsFileDialog(QWidget* w) { return qobject_cast<QFileDialog*>(w) != nullptr; }
bool IsMessageBox(QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; }

// The 16-bit samples of a WAV file the output is still writing (the header's
// sizes are written when it closes).
bool HeardSoFar(const QString& path, test::Pcm* pcm) {
  const QByteArray bytes = test::ReadBytes(path);
  if (bytes.size() < 44 || !bytes.startsWith("RIFF")) return false;
  auto u16 = [&](int at) { return int(quint8(bytes[at])) | int(quint8(bytes[at + 1])) << 8; };
  pcm->channels = u16(22);
  pcm->rate = quint32(u16(24)) | quint32(u16(26)) << 16;
  pcm->samples.resize((bytes.size() - 44) / 2);
  for (size_t i = 0; i < pcm->samples.size(); ++i) pcm->samples[i] = static_cast<qint16>(u16(44 + 2 * int(i)));
  return pcm->channels > 0 && pcm->rate > 0;
}

// Where the picture lies in the grab, pixel for pixel; (-1, -1) when nowhere.
QPoint FindPicture(const QImage& grab, const QImage& picture) {
  const QImage g = grab.convertToFormat(QImage::Format_RGB32);
  const QImage p = picture.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y + p.height() <= g.height(); ++y)
    for (int x = 0; x + p.width() <= g.width(); ++x) {
      if (g.pixel(x, y) != p.pixel(0, 0)) continue;
      if (g.copy(x, y, p.width(), p.height()) == p) return {x, y};
    }
  return {-1, -1};
}

}  // namespace

class ProgramTest : public QObject {
  Q_OBJECT

  QTemporaryDir home_, local_, down_;
  std::unique_ptr<testblog::TestBlog> blog_;
  std::unique_ptr<Tfrmmain> window_;
  QStringList boxes_;
  std::map<QString, QByteArray> files_;  // what the user dropped, by name
  QString heard_;                        // the audio layer's WAV output
  QString seedPath_;
  int threadsBefore_ = 0;
  bool loggedIn_ = false;
  bool uploaded_ = false;
  bool previewed_ = false;

  Ttistory& Account() { return *window_->Account(); }
  QTreeWidgetItem* Node(const QString& path) {
    return window_->FindNodeByPath(window_->FolderTree()->topLevelItem(0), path);
  }
  int RowNamed(const QString& name) {
    for (int i = 0; i < window_->FileCount(); ++i)
      if (QString::fromStdString(window_->RowAt(i)->file.filename) == name) return i;
    return -1;
  }
  QStringList ListNames() {
    QStringList names;
    for (int i = 0; i < window_->FileCount(); ++i) names << QString::fromStdString(window_->RowAt(i)->file.filename);
    names.sort();
    return names;
  }
  // The catalogue's rows of our folder as "name|size|parts|post", sorted.
  QStringList CatalogueRows() {
    Account().ListCategoryFiles(window_->SelectedCategoryId());
    QStringList rows;
    for (const Tfilerec& r : Account().FileList())
      rows << QString("%1|%2|%3|%4").arg(QString::fromStdString(r.filename)).arg(r.size).arg(r.rcount).arg(
                  QString::fromStdString(r.postid));
    rows.sort();
    return rows;
  }
  void ShowFolder() {
    // A click on the folder that stayed selected under a seed list goes back to it.
    if (window_->Mode() != Tfrmmain::ListMode::Folder) window_->FolderTree()->setCurrentItem(Node(""));
    window_->FolderTree()->setCurrentItem(Node(kFolder));
    QCOMPARE(window_->Mode(), Tfrmmain::ListMode::Folder);
  }
  // The information bar follows the list when the program is idle; a picture
  // shows it as the user sees it a moment later.
  void WindowPicture(const QString& name) {
    window_->RefreshInfoBar();
    test::GuidePicture(window_.get(), name);
  }
  // On a free port of its own: the default one may be taken on this machine.
  bool StartSeedServer() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) return false;
    const int port = probe.serverPort();
    probe.close();
    TSimpleConfig::Instance().c_serverenableuserport = true;
    TSimpleConfig::Instance().c_serveruserport = port;
    window_->StartSeedServer();
    return QTest::qWaitFor([port] { return TTCPHttpDaemon::ServerPort() == port; }, 5000);
  }

private slots:
  void initTestCase() {
    QVERIFY(home_.isValid() && local_.isValid() && down_.isValid());
    qputenv("MIRVANEL_HOME", QFile::encodeName(home_.path()));
    heard_ = home_.filePath("heard.wav");
    qputenv("MIRVANEL_AUDIO_OUTPUT", "wav:" + QFile::encodeName(heard_));
    MessageBoxes::SetResponder([this](MessageBoxes::Kind, const QString& text) {
      boxes_ << text;
      return true;
    });
    threadsBefore_ = test::OwnThreads();

    blog_ = std::make_unique<testblog::TestBlog>();
    testblog::AddBlogAdmin(*blog_);
    testblog::AddBlogPages(*blog_);
    QVERIFY(blog_->Start());

    window_ = std::make_unique<Tfrmmain>();
    window_->Plugins()->SetFolder(MIRVANEL_PROGRAM_PLUGIN_DIR);  // before the start steps run
    TSimpleConfig& s = TSimpleConfig::Instance();
    s.c_serverautostart = false;
    s.c_closeprompt = false;
    s.c_enablesound = false;  // the WAV output hears the music only
    s.c_music_repeat = false;
    s.c_backup_alert = false;
    s.c_transautodelete = false;  // finished transfers keep their rows
    window_->resize(960, 680);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    auto* loadtimer = window_->findChild<QTimer*>("loadtimer");
    QTRY_VERIFY(!loadtimer->isActive());
    QVERIFY(StartSeedServer());
    QVERIFY2(window_->Plugins()->Count() >= 1, "the media plug-in is built into the plug-in folder");
  }

  void cleanupTestCase() {
    if (window_) window_->CloseWithoutQuestions();
    window_.reset();
    MessageBoxes::SetResponder(nullptr);
  }

  // 1. Log in through the login dialog, see the folder tree, make a folder
  //    through the blog's admin form.
  void step1_logInAndMakeAFolder() {
    bool filled = false;
    QTimer::singleShot(0, window_.get(), [&] {
      auto* login = window_->findChild<Tfrmlogin*>();
      if (!login) return;
      login->findChild<QComboBox*>("ComboBox2")->setEditText(QString::fromStdString(blog_->Url("/")));
      login->findChild<QLineEdit*>("Edit3")->setText(QString::fromStdString(blog_->Url("/login")));
      login->findChild<QLineEdit*>("Edit1")->setText(QString::fromStdString(blog_->options().user));
      login->findChild<QLineEdit*>("Edit2")->setText(QString::fromStdString(blog_->options().password));
      test::GuidePicture(login, "login");
      login->findChild<QPushButton*>("BitBtn1")->click();
      filled = true;
    });
    window_->Command("TBItem3")->trigger();  // returns once the dialog closed
    QVERIFY(filled);
    QTRY_VERIFY(!window_->FolderCallRunning() && window_->FolderTree()->topLevelItemCount() == 1);
    QCOMPARE(window_->FolderTree()->topLevelItem(0)->text(0), QString::fromStdString(blog_->options().blogName));
    QVERIFY(boxes_.isEmpty());

    window_->FolderTree()->setCurrentItem(window_->FolderTree()->topLevelItem(0));
    auto* answer = new QTimer(window_.get());
    answer->setInterval(20);
    connect(answer, &QTimer::timeout, answer, [answer] {
      auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      answer->deleteLater();
      answer->stop();
      dialog->findChild<QLineEdit*>()->setText(kFolder);
      dialog->accept();
    });
    answer->start();
    emit window_->findChild<QMenu*>("pmfolders")->aboutToShow();  // the user's right click on the tree
    window_->Command("N7")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!window_->FolderCallRunning() && Node(kFolder), 10000);
    blog_->WithState([](testblog::BlogState& s) { QVERIFY(s.FindCategory(kFolder.toStdString())); });
    ShowFolder();
    QVERIFY(boxes_.isEmpty());
    WindowPicture("folders");
    loggedIn_ = true;
  }

  // 2. Drop an MP3, a PNG and a binary of three parts and a byte on the list:
  //    upload rows, catalogue rows, list items.
  void step2_dropThreeFiles() {
    if (!loggedIn_) QSKIP("needs step 1");

    const std::string wav = local_.filePath("tone.wav").toStdString();
    test::Pcm music;
    for (double amplitude : kAmplitudes) {
      const test::Pcm part = test::Sine(44100, 2, kSegmentSeconds, 440, amplitude);
      music.samples.insert(music.samples.end(), part.samples.begin(), part.samples.end());
    }
    QVERIFY(test::WriteBytes(QFile::encodeName(QString::fromStdString(wav)), QByteArray::fromStdString(test::WavBytes(music))));
    const QString mp3 = local_.filePath(kMusic);
    QVERIFY2(test::EncodeMp3(wav, mp3.toStdString()), "lame is needed (scripts/deps)");
    QVERIFY(test::PatternPicture(64, 48).save(local_.filePath(kPicture), "PNG"));
    QVERIFY(test::WriteBytes(QFile::encodeName(local_.filePath(kData)), test::PatternBytes(3 * kPart + 1, 7)));
    std::vector<QByteArray> paths;
    for (const QString& name : {kMusic, kPicture, kData}) {
      files_[name] = test::ReadBytes(local_.filePath(name));
      QVERIFY(!files_[name].isEmpty());
      paths.push_back(QFile::encodeName(local_.filePath(name)));
    }

    ShowFolder();
    auto* transfers = window_->findChild<Tframetrans*>("frametrans");
    QVERIFY(transfers);
    test::DropPaths(window_->FileList()->ReportView()->viewport(), paths);
    QVERIFY2(boxes_.isEmpty(), qPrintable(boxes_.join('\n')));
    QTRY_COMPARE_WITH_TIMEOUT(window_->FileCount(), 3, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(transfers->CountRunning("upload"), 0, 10000);
    QCOMPARE(ListNames(), Sorted({kMusic, kPicture, kData}));
    QCOMPARE(transfers->Model()->rowCount(), 1);  // the upload's row
    const QStringList rows = CatalogueRows();
    QCOMPARE(rows.size(), 3);
    for (const QString& row : rows) {
      const QStringList f = row.split('|');
      QCOMPARE(f[1].toLongLong(), qint64(files_[f[0]].size()));
      QCOMPARE(f[2].toInt(), f[0] == kData ? 4 : 1);
    }
    WindowPicture("upload");
    uploaded_ = true;
  }

  // 3. Download all three into a folder: byte for byte.
  void step3_downloadAll() {
    if (!uploaded_) QSKIP("needs step 2");
    ShowFolder();
    window_->Command("N30")->trigger();  // select all
    QCOMPARE(window_->SelectedRows().size(), 3u);
    window_->DownloadToFolder(QFile::encodeName(down_.path()));
    auto* transfers = window_->findChild<Tframetrans*>("frametrans");
    for (const auto& [name, bytes] : files_)
      QTRY_VERIFY_WITH_TIMEOUT(test::ReadBytes(down_.filePath(name)) == bytes, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(transfers->CountRunning("download"), 0, 10000);
    QVERIFY2(boxes_.isEmpty(), qPrintable(boxes_.join('\n')));
    WindowPicture("download");
  }

  // 4. Preview the MP3: the media plug-in docks in the browser frame and plays
  //    it through the seed server into the audio layer's WAV output, whole and
  //    in order. Preview the PNG: the picture viewer shows it pixel for pixel.
  void step4_preview() {
    if (!uploaded_) QSKIP("needs step 2");
    ShowFolder();
    window_->SelectRow(RowNamed(kMusic));
    window_->PreviewSelected();
    QWidget* frame = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((frame = window_->findChild<QWidget*>("framewb")) && frame->isVisible(), 20000);
    QWidget* player = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((player = frame->findChild<QWidget*>("Tfrmmain")) && player->isVisible(), 20000);

    // The output keeps its file open while the player keeps the channel: the
    // samples are read as they lie in the file once it stops growing.
    test::Pcm heard;
    qint64 last = -1;
    auto finished = [&] {
      const qint64 size = QFileInfo(heard_).size();
      const bool still = size > 44 && size == last;
      last = size;
      return still && HeardSoFar(heard_, &heard) && heard.frames() >= 44100 * 2;
    };
    for (int i = 0; i < 300 && !finished(); ++i) QTest::qWait(500);
    QVERIFY2(heard.frames() > 0, qPrintable(QString("%1 bytes heard").arg(last)));
    WindowPicture("preview-music");
    const double seconds = double(heard.frames()) / heard.rate;
    QVERIFY2(std::fabs(seconds - kSegmentSeconds * 3) < 0.1, qPrintable(QString("%1 s").arg(seconds)));
    for (int i = 0; i < 3; ++i) {
      const double expected = 20 * std::log10(kAmplitudes[i] / std::sqrt(2.0));
      const auto from = static_cast<size_t>((i + 0.25) * kSegmentSeconds * heard.rate);
      const double level = test::LevelDb(heard, from, heard.rate / 2);
      QVERIFY2(std::fabs(level - expected) < 1.0, qPrintable(QString("second %1: %2 dB").arg(i).arg(level)));
    }

    window_->SelectRow(RowNamed(kPicture));
    window_->PreviewSelected();
    const QImage picture(local_.filePath(kPicture));
    QAbstractScrollArea* view = nullptr;
    auto shown = [&] {
      for (auto* area : frame->findChildren<QAbstractScrollArea*>())
        if (area->isVisible() && QByteArray(area->metaObject()->className()) == "QAbstractScrollArea" &&
            FindPicture(area->viewport()->grab().toImage(), picture).x() >= 0) {
          view = area;
          return true;
        }
      return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(shown(), 20000);
    QVERIFY(view);
    WindowPicture("preview-picture");
    QVERIFY2(boxes_.isEmpty(), qPrintable(boxes_.join('\n')));
    previewed_ = true;
  }

  // 5. Write a seed of the three files, open it, download one entry from seed
  //    mode; open the seed in the media plug-in's seed editor and save a copy
  //    the engine reads back.
  void step5_seeds() {
    if (!uploaded_) QSKIP("needs step 2");
    ShowFolder();
    window_->Command("N30")->trigger();
    seedPath_ = local_.filePath("세 파일.mirvanel");
    test::WhenModal(
        window_.get(), [](QWidget* w) { return w->objectName() == "frmseedinfo"; },
        [](QWidget* w) { w->findChild<QPushButton*>("BitBtn1")->click(); });
    test::WhenModal(window_.get(), IsFileDialog, [this](QWidget* w) { AnswerFileDialog(w, seedPath_); });
    window_->Command("N6")->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!window_->SingleJob() && QFile::exists(seedPath_), 20000);

    // A seed that names a site or a description tells them when it opens.
    test::WhenModal(
        window_.get(), [](QWidget* w) { return w->objectName() == "frmseedinfo"; },
        [](QWidget* w) { w->findChild<QPushButton*>("BitBtn1")->click(); });
    window_->OpenSeed(QFile::encodeName(seedPath_));
    QTRY_VERIFY_WITH_TIMEOUT(window_->Mode() == Tfrmmain::ListMode::Seed && window_->FileCount() == 3, 10000);
    QCOMPARE(ListNames(), Sorted({kMusic, kPicture, kData}));
    WindowPicture("seeds");

    QTemporaryDir fromSeed;
    window_->SelectRow(RowNamed(kData));
    window_->DownloadToFolder(QFile::encodeName(fromSeed.path()));
    QTRY_VERIFY_WITH_TIMEOUT(test::ReadBytes(fromSeed.filePath(kData)) == files_[kData], 30000);
    auto* transfers = window_->findChild<Tframetrans*>("frametrans");
    QTRY_COMPARE_WITH_TIMEOUT(transfers->CountRunning("download"), 0, 10000);

    // The seed editor of the media plug-in, from the plug-in menu.
    auto* pmplugin = window_->findChild<QMenu*>("pmplugin");
    emit pmplugin->aboutToShow();
    QAction* edit = FindItem(pmplugin, QStringLiteral("알맹이파일 편집"));
    QVERIFY(edit);
    const QString copy = local_.filePath("사본.mirvanel");
    bool edited = false;
    test::WhenModal(
        window_.get(), [](QWidget* w) { return w->windowTitle() == QStringLiteral("알맹이파일 편집"); },
        [&](QWidget* editor) {
          test::WhenModal(editor, IsFileDialog, [this](QWidget* w) { AnswerFileDialog(w, seedPath_); });
          ActionByText(editor, QStringLiteral("알맹이파일 불러오기"))->trigger();
          ActionByText(editor, QStringLiteral("모두선택"))->trigger();  // the lower list's
          for (QAction* a : editor->findChildren<QAction*>())
            if (a->text() == QStringLiteral("모두선택")) a->trigger();
          ActionByText(editor, QStringLiteral("선택한거 추가"))->trigger();
          for (QAction* a : editor->findChildren<QAction*>())
            if (a->text() == QStringLiteral("모두선택")) a->trigger();
          test::WhenModal(
              editor, [editor](QWidget* w) { return w != editor && !IsFileDialog(w) && !IsMessageBox(w); },
              [](QWidget* info) {
                for (auto* b : info->findChildren<QPushButton*>())
                  if (b->text() == QStringLiteral("확인")) return b->click();
              });
          test::WhenModal(editor, IsFileDialog, [copy](QWidget* w) { AnswerFileDialog(w, copy); });
          test::WhenModal(editor, IsMessageBox, [](QWidget* w) { static_cast<QMessageBox*>(w)->accept(); });
          test::GuidePicture(editor, "seed-editor");
          ActionByText(editor, QStringLiteral("저장하기"))->trigger();
          edited = true;
          static_cast<QDialog*>(editor)->reject();
        });
    edit->trigger();
    QVERIFY(edited);
    ComPtr<Tseedread> reader = Tseedread::Create();
    QCOMPARE(reader->LoadSeed(QFile::encodeName(copy).constData()), 0);
    QCOMPARE(reader->GetFileCount(), 3);
    QStringList names;
    for (int i = 0; i < 3; ++i) {
      TSeedFileRec rec{};
      QCOMPARE(reader->GetSeedFile(i, &rec), 0);
      names << QString::fromUtf8(rec.name);
      QCOMPARE(rec.size, qint64(files_[names.last()].size()));
    }
    names.sort();
    QCOMPARE(names, Sorted({kMusic, kPicture, kData}));
    ShowFolder();
  }

  // 6. The script manager from the plug-in menu: a script lists the blog's
  //    recent posts through the blog object into the output pane; an endless
  //    script stops within a second.
  void step6_scripts() {
    if (!loggedIn_) QSKIP("needs step 1");
    auto* pmplugin = window_->findChild<QMenu*>("pmplugin");
    emit pmplugin->aboutToShow();
    QAction* open = FindItem(pmplugin, QStringLiteral("자바스크립트 플러그인"));
    QVERIFY2(open, "the script plug-in is built into the plug-in folder");
    QStringList output;
    qint64 stopMs = -1;
    bool ran = false;
    bool balloonShown = false;
    test::WhenModal(
        window_.get(), [](QWidget* w) { return QByteArray(w->metaObject()->className()).contains("zentrava"); },
        [&](QWidget* manager) {
          auto* memo = manager->findChild<QPlainTextEdit*>("memo1");
          QWidget* editor = nullptr;
          for (QWidget* w : manager->findChildren<QWidget*>())
            if (w->inherits("QsciScintilla") && w->isVisible()) editor = w;
          QAction* run = ActionByShortcut(manager, QKeySequence(Qt::Key_F9));
          QAction* stop = ActionByShortcut(manager, QKeySequence(Qt::Key_F7));
          if (!memo || !editor || !run || !stop) return static_cast<QDialog*>(manager)->reject();
          // The warning before the first run; not shown again.
          test::WhenModal(
              manager, [](QWidget* w) { return w->objectName() == "frmalert"; },
              [](QWidget* w) {
                w->findChild<QCheckBox*>("CheckBox1")->setChecked(false);
                w->findChild<QPushButton*>("Button1")->click();
              });
          auto runScript = [&](const char* text) {
            QMetaObject::invokeMethod(editor, "setText", Q_ARG(QString, QString::fromUtf8(text)));
            run->trigger();
          };
          runScript(
              "plug_zentrava = { init: function(blog) {\n"
              "  blog.getrecentposts(10);\n"
              "  for (var i = 0; i < blog.recentpostscount; i++) {\n"
              "    blog.getrecentpostsitem(i); blog.getpostvalue('title');\n"
              "    document.writeln('글: ' + blog.result);\n"
              "  }\n"
              "  myutil.showstatusballon('글 ' + blog.recentpostscount + '개', '목록', 0, 10000);\n"
              "  return true;\n"
              "} };\n");
          (void)QTest::qWaitFor([&] { return memo->toPlainText().contains(QStringLiteral("실행이 모두 완료되었습니다.")); },
                          20000);
          output = memo->toPlainText().split('\n');
          // The job thread's balloon went through the manager's window thread to the host's.
          balloonShown = window_->Balloon() && window_->Balloon()->Balloon()->Showing();
          test::GuidePicture(manager, "scripts");
          (void)QTest::qWaitFor([&] { return run->isEnabled(); }, 5000);
          runScript("plug_zentrava = { init: function(blog) { for (;;) {} } };\n");
          (void)QTest::qWaitFor([&] { return stop->isEnabled(); }, 5000);
          QTest::qWait(300);
          QElapsedTimer clock;
          clock.start();
          stop->trigger();
          if (QTest::qWaitFor([&] { return memo->toPlainText().contains(QStringLiteral("중지 하였습니다.")); }, 5000))
            stopMs = clock.elapsed();
          ran = true;
          static_cast<QDialog*>(manager)->reject();
        });
    open->trigger();
    QVERIFY(ran);
    // The manager says goodbye with an empty balloon: that shows nothing and
    // takes away the one still up.
    QVERIFY(!window_->Balloon()->Balloon()->Showing());
    QVERIFY(!window_->Balloon()->Balloon()->TipWindow()->isVisible());
    QVERIFY2(output.contains(QStringLiteral("실행이 모두 완료되었습니다.")), qPrintable(output.join('\n')));
    for (const auto& file : files_)  // every stored file has its index post
      QVERIFY2(output.contains(QStringLiteral("글: ") + file.first), qPrintable(output.join('\n')));
    QVERIFY(balloonShown);
    QVERIFY2(stopMs >= 0 && stopMs < 1000, qPrintable(QString("stopped after %1 ms").arg(stopMs)));
  }

  // The options dialog, for the guide's picture.
  void guide_options() {
    bool shown = false;
    test::WhenModal(
        window_.get(), [](QWidget* w) { return !IsMessageBox(w); },
        [&](QWidget* w) {
          test::GuidePicture(w, "options");
          shown = true;
          static_cast<QDialog*>(w)->reject();
        });
    window_->Command("TBItem8")->trigger();
    QVERIFY(shown);
  }

  // 7. Rebuild the catalogue from the blog: the same rows; delete one file;
  //    close the program: no thread of ours left, no plug-in called after
  //    release.
  void step7_rebuildDeleteClose() {
    if (uploaded_) {
      ShowFolder();
      const QStringList before = CatalogueRows();
      test::WhenModal(
          window_.get(), [](QWidget* w) { return w->findChild<QRadioButton*>("RadioButton1") != nullptr; },
          [](QWidget* w) {
            w->findChild<QRadioButton*>("RadioButton1")->setChecked(true);
            w->findChild<QPushButton*>("BitBtn1")->click();
          });
      window_->Command("TBItem4")->trigger();
      QTRY_VERIFY_WITH_TIMEOUT(!window_->SingleJob() && !window_->FolderCallRunning(), 30000);
      ShowFolder();
      QCOMPARE(CatalogueRows(), before);

      window_->SelectRow(RowNamed(kPicture));
      const std::string post = window_->RowAt(RowNamed(kPicture))->file.postid;
      window_->Command("N3")->trigger();
      QTRY_VERIFY_WITH_TIMEOUT(!window_->SingleJob(), 20000);
      QCOMPARE(ListNames(), Sorted({kMusic, kData}));
      blog_->WithState([&](testblog::BlogState& s) { QVERIFY(!s.FindPost(post)); });

      // Closed while a preview starts: the player's download, its channel
      // attempt and the seed server's connection all go before the plug-in.
      if (previewed_) {
        window_->SelectRow(RowNamed(kMusic));
        window_->PreviewSelected();
        // The user's volume: the player keeps it through the host as it goes.
        // The player's page comes with the preview, sooner or later on a busy machine.
        QSlider* volume = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (volume = window_->findChild<QWidget*>("framewb")->findChild<QSlider*>("TrackBar2")), 20000);
        volume->setValue(37);
      }
    }

    window_->close();
    QTRY_VERIFY(!window_->isVisible());
    QVERIFY(!window_->Plugins());
    QVERIFY(!window_->Account());
    window_.reset();
    // Whatever a plug-in left behind (a timer, a thread's notice) would run now.
    QTest::qWait(1500);
    blog_.reset();
    QTRY_COMPARE_WITH_TIMEOUT(test::OwnThreads(), threadsBefore_, 5000);
    if (previewed_) {
      std::int32_t volume = 0;
      QVERIFY(ReadRegInteger(HKEY_LOCAL_MACHINE, TPluginHost::SettingPath("plug_fennimo", "volume"), volume));
      QCOMPARE(volume, 37);
    }
    if (!uploaded_) QSKIP("closing checked; rebuild and delete need step 2");
  }
};

int main(int argc, char** argv) {
  // The browser frame's web engine shares its GL contexts; set before the application.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  ProgramTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "ProgramTest.moc"
