// The transfer view with real upload, download and seed download jobs against
// the loopback test blog.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <condition_variable>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

#include "client/dialogs/Tfrmexist.h"
#include "client/transfer/Tframetrans.h"
#include "engine/Tdownload.h"
#include "engine/Tseeddown.h"
#include "engine/Tupload.h"
#include "tests/queue/QueueTestSupport.h"
#include "tests/support/WidgetArtifacts.h"
#include "tools/testblog/TestBlog.h"

using namespace mirvanel;
using test::Boxes;
using testblog::BlogState;
using testblog::HttpRequest;
using testblog::HttpResponse;
using testblog::TestBlog;

namespace {

// Upper bound in milliseconds for every wait on the loopback blog and on job ends, so a job that
// never finishes fails its test instead of hanging the run.
constexpr int kWaitMs = 30000;

// Holds requests until opened.
struct Gate {
  // Runs on a server thread inside a request handler. It counts itself before blocking so the test
  // thread can poll Waiting() to learn that the request has arrived. It then blocks until Open()
  // is called or thirty seconds pass, so a gate left shut cannot hold the server forever.
  void Wait() {
    std::unique_lock lock(mutex);
    ++waiting;
    // The predicate absorbs spurious wakeups, and it returns at once if Open already ran before
    // this request came in.
    cv.wait_for(lock, std::chrono::seconds(30), [this] { return open; });
  }
  // The flag is set under the lock and the notify is sent after the lock is released. A waiter
  // that checks the predicate under the same lock therefore either sees open == true or is already
  // waiting when the notify comes.
  void Open() {
    {
      std::lock_guard lock(mutex);
      open = true;
    }
    cv.notify_all();
  }
  // Read under the same mutex as the increment in Wait, because the test thread polls this while
  // server threads write it.
  int Waiting() {
    std::lock_guard lock(mutex);
    return waiting;
  }
  std::mutex mutex;
  std::condition_variable cv;
  bool open = false;
  int waiting = 0;
};

// Writes in binary mode through the local 8-bit encoding of the name, so std::ofstream opens the
// same file that Qt's own path functions name. Nothing checks that the open succeeded.
void WriteBytes(const QString& path, const std::string& bytes) {
  std::ofstream(QFile::encodeName(path).toStdString(), std::ios::binary) << bytes;
}

// Reads the whole file in binary mode. A missing file yields an empty string, which then fails the
// byte comparison instead of throwing.
std::string ReadBytes(const QString& path) {
  std::ifstream in(QFile::encodeName(path).toStdString(), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Deterministic bytes that change with position: byte i is i*7 + i/251, truncated to char. Byte 1
// is 7, and byte 251 is 1757 + 1 = 1758, stored as 222 since 1758 - 6*256 = 222. A copy that is
// shifted, cut short or zero-filled differs from the original.
std::string Pattern(int size) {
  std::string out(static_cast<std::size_t>(size), '\0');
  for (int i = 0; i < size; ++i) out[static_cast<std::size_t>(i)] = static_cast<char>(i * 7 + i / 251);
  return out;
}

// Answers the next file-exists dialog once it is up.
void AnswerExists(std::function<void(Tfrmexist*)> answer, bool* seen) {
  // Polls every 5 ms from the event loop, because the dialog runs modally while the test sits
  // inside its wait, so only a timer callback can reach it. The timer has no parent and frees
  // itself after its one answer.
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, answer, seen] {
    // Any other modal widget, or none, casts to null, so the tick does nothing until the
    // file-exists dialog is actually up.
    auto* dialog = qobject_cast<Tfrmexist*>(QApplication::activeModalWidget());
    if (!dialog || !dialog->isVisible()) return;
    // Stopped before answering so it cannot answer a later dialog. deleteLater is used rather than
    // delete because this code runs inside the timer's own timeout signal.
    timer->stop();
    timer->deleteLater();
    *seen = true;
    answer(dialog);
  });
  timer->start();
}

void Click(QWidget* dialog, const char* name) {
  // Buttons are found by object name. QVERIFY in a void helper only returns from the helper, so a
  // missing button records a failure and the caller goes on.
  auto* button = dialog->findChild<QAbstractButton*>(QString::fromLatin1(name));
  QVERIFY(button);
  button->click();
}

}  // namespace

// QtTest runs init before and cleanup after each private slot, so every test gets its own blog,
// folder, settings and view.
class TransferJobsTest : public QObject {
  Q_OBJECT
private slots:
  void init();
  void cleanup();
  void uploadAndDownloadRows();
  void questionsAndCanClose();
  void runningDownloadsAndCancel();
  void addFilesAndSaveList();

private:
  // Built from the running blog each time, so it can only be called after init has started blog_.
  TtransAccount Account() const { return {blog_->Url("/login"), "1", blog_->Url("/"), "user", "password"}; }
  QString Path(const QString& name) const { return dir_->filePath(name); }
  template <class T>
  T* Start(std::unique_ptr<T> job) {
    job->SetSettings(settings_.get());
    T* raw = frame_->AddTransfer(std::move(job));
    raw->Start();
    return raw;
  }
  Tupload* StartUpload(const QStringList& names, const std::string& place = {});
  Tdownload* StartDownload(const std::string& name, std::int64_t size, const std::string& postId,
                           const QString& folder = "down");
  std::string AddPlace(const std::string& body);
  // Each ended job raises one balloon, so counting balloons is how these tests wait for job ends.
  // The test uses >= so that an extra balloon cannot make the wait miss.
  bool WaitBalloons(int count) {
    return QTest::qWaitFor([&] { return balloons_.size() >= count; }, kWaitMs);
  }

  std::unique_ptr<TestBlog> blog_;
  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<TSimpleConfig> settings_;
  std::unique_ptr<Tframetrans> frame_;
  std::unique_ptr<Gate> gate_;
  QStringList balloons_;
  std::vector<std::string> uploaded_;  // index post ids, in order
};

// Starts a fresh loopback blog that holds one category, then builds an empty temporary folder, a
// closed gate, settings for quick failures, and a view whose balloons and upload ends are
// recorded.
void TransferJobsTest::init() {
  blog_ = std::make_unique<TestBlog>();
  QVERIFY(blog_->Start());
  // This category name must match the one StartUpload passes to SetCategory.
  blog_->WithState([](BlogState& s) { s.AddCategory("문서"); });
  dir_ = std::make_unique<QTemporaryDir>();
  gate_ = std::make_unique<Gate>();
  settings_ = std::make_unique<TSimpleConfig>();
  // One-second retry and a single fragment retry keep the failing paths short, and the large
  // throttle values keep transfers from being slowed.
  settings_->c_upload_retrytime = 1;
  settings_->c_upload_fragretry = 1;
  settings_->c_throttleupload = 1000000;
  settings_->c_throttledownload = 1000000;
  // Balloons must stay on because WaitBalloons depends on them. Automatic removal is off so
  // finished rows stay for the model checks.
  settings_->c_transtrayballoon = true;
  settings_->c_transautodelete = false;
  settings_->c_enablesound = false;
  frame_ = std::make_unique<Tframetrans>(*settings_);
  frame_->resize(760, 260);
  // Recorded as "title|text|icon"; the fourth argument is ignored here.
  frame_->SetBalloon([this](const QString& title, const QString& text, int icon, int) {
    balloons_ << QStringLiteral("%1|%2|%3").arg(title, text).arg(icon);
  });
  // Post ids of finished uploads, kept in order; the download steps take their post from here.
  frame_->SetOnFileUploaded([this](Tupload&, const TtransrecData& record) { uploaded_.push_back(record.postId); });
}

void TransferJobsTest::cleanup() {
  // Opened first so that a server thread held in Gate::Wait returns at once. Otherwise cancelling
  // and joining the jobs, and stopping the blog, could wait out its thirty-second limit.
  gate_->Open();
  frame_.reset();  // closes its target, cancels and joins the jobs
  // The blog stops only after the frame has joined every job, so no job still talks to it.
  blog_.reset();
  dir_.reset();
  balloons_.clear();
  uploaded_.clear();
}

Tupload* TransferJobsTest::StartUpload(const QStringList& names, const std::string& place) {
  auto job = std::make_unique<Tupload>(Account(), 1);
  std::vector<std::string> paths;
  // The engine takes paths as std::string, so each one goes through the local 8-bit file name
  // encoding. An empty place means no storage post is given.
  for (const QString& name : names) paths.push_back(QFile::encodeName(Path(name)).toStdString());
  job->SetPaths(paths);
  job->SetCategory("1", "문서");
  job->SetPlacePostId(place);
  return Start(std::move(job));
}

Tdownload* TransferJobsTest::StartDownload(const std::string& name, std::int64_t size, const std::string& postId,
                                           const QString& folder) {
  // The target folder is created first, so a download never starts into a missing folder.
  QDir().mkpath(dir_->filePath(folder));
  auto job = std::make_unique<Tdownload>(Account());
  job->AddFile(DownloadItem{name, size, postId, {}});
  job->SetTargetFolder(QFile::encodeName(dir_->filePath(folder)).toStdString());
  return Start(std::move(job));
}

std::string TransferJobsTest::AddPlace(const std::string& body) {
  std::string id;
  blog_->WithState([&](BlogState& s) {
    // Post-increment: this post takes the current number and the counter moves on, so later
    // uploads do not reuse it.
    const long long number = s.nextPostId++;
    testblog::Post& post = s.posts[number];
    post.id = QByteArray::number(number).toStdString();
    post.blogId.push_back('1');  // a fresh post: its blog is the first
    // This title marks the post as the storage post that an upload given its id reads. The body
    // then supplies the record the upload reports.
    post.title = std::string("[::PLACE::] 미르바넬에서 사용하는 저장소 입니다.");
    post.description = body;
    id = post.id;
  });
  return id;
}

// Uploads one file, downloads it back into down/, and then downloads it twice more onto the
// existing file, answering the file-exists dialog with Cancel and then with OK.
void TransferJobsTest::uploadAndDownloadRows() {
  QDir().mkpath(dir_->filePath("down"));
  WriteBytes(Path("a.bin"), Pattern(3000));
  StartUpload({"a.bin"});
  QVERIFY(WaitBalloons(1));
  // Icon 1 goes with a completed transfer, and the text quotes the file's name.
  QCOMPARE(balloons_[0], QStringLiteral("전송완료|\"a.bin\" |1"));
  QCOMPARE(uploaded_.size(), 1u);
  TransferModel* model = frame_->Model();
  // The top-level row shows "[current/total] name", and its first child is the job's first log
  // line.
  QCOMPARE(model->index(0, 0).data().toString(), QStringLiteral("[1/1] a.bin"));
  QCOMPARE(model->index(0, 0, model->index(0, 0)).data().toString(), QStringLiteral("\"a.bin\" 업로드완료"));
  QCOMPARE(model->Rows()[0]->log[0].Kind, TTransLogLine::Done);

  StartDownload("a.bin", 3000, uploaded_[0]);
  QVERIFY(WaitBalloons(2));
  QCOMPARE(balloons_[1], QStringLiteral("전송완료|\"a.bin\" |1"));
  QCOMPARE(ReadBytes(dir_->filePath("down/a.bin")), Pattern(3000));
  QCOMPARE(model->rowCount(), 2);
  // 3000 bytes are shown with digit grouping and in Kb: 3000 / 1024 = 2.93, which shows as 2.9.
  QCOMPARE(model->index(1, 1).data().toString(), QStringLiteral("3,000 (2.9 Kb)"));
  QCOMPARE(model->index(0, 0, model->index(1, 0)).data().toString(), QStringLiteral("\"a.bin\" 다운로드완료"));
  frame_->show();
  test::SaveWidgetPicture(frame_.get(), QStringLiteral("queue_Tframetrans_jobs"));

  // The file is there now: asked. Cancel skips and stores nothing, whatever
  // was chosen.
  bool asked = false;
  // Armed before the download starts because the dialog only appears while the job runs.
  AnswerExists(
      [](Tfrmexist* dialog) {
        Click(dialog, "RadioButton4");
        Click(dialog, "Button2");
      },
      &asked);
  StartDownload("a.bin", 3000, uploaded_[0]);
  QVERIFY(WaitBalloons(3));
  QVERIFY(asked);
  // After Cancel the stored choice keeps its initial 0 and "don't ask again" stays false, yet the
  // job still ends with a balloon.
  QCOMPARE(settings_->c_download_existmethod.load(), 0);
  QCOMPARE(settings_->c_download_existnoalert.load(), false);

  // OK with "resume": 3 is stored and answered.
  asked = false;
  // The same radio choice with Button1 stores 3 as the exist method. The file already holds the
  // full 3000 bytes, so its content must not change.
  AnswerExists(
      [](Tfrmexist* dialog) {
        Click(dialog, "RadioButton4");
        Click(dialog, "Button1");
      },
      &asked);
  StartDownload("a.bin", 3000, uploaded_[0]);
  QVERIFY(WaitBalloons(4));
  QVERIFY(asked);
  QCOMPARE(settings_->c_download_existmethod.load(), 3);
  QCOMPARE(ReadBytes(dir_->filePath("down/a.bin")), Pattern(3000));
}

// A storage post that already carries a last-upload record makes the upload ask a question.
// Answered No, the job ends in error with icon 3; answered Yes, it completes with icon 1.
void TransferJobsTest::questionsAndCanClose() {
  WriteBytes(Path("m.bin"), Pattern(500));
  const std::string stale = "<created>x</created><lastupload>시작시간:2026-12-12 09:00:00</lastupload>";
  const std::string place = AddPlace(stale);
  QList<bool> canClose;
  QList<int> uploads;
  bool answer = false;
  // Runs while the job is blocked in its question, so the frame's state is sampled in the middle
  // of a job.
  Boxes boxes([&](const QString&) {
    // The job waits in its question: it runs, and it keeps a storage post.
    canClose << frame_->CanClose();
    uploads << frame_->CountRunning("upload");
    return answer;
  });
  StartUpload({"m.bin"}, place);
  QVERIFY(WaitBalloons(1));
  QCOMPARE(balloons_[0], QStringLiteral("에러가 있습니다.|\"m.bin\" |3"));
  QCOMPARE(boxes.shown.size(), 1);
  // The question quotes the last-upload line found in the storage post's body.
  QVERIFY(boxes.shown[0].second.contains("최종 업로드 정보 - 시작시간:2026-12-12 09:00:00"));
  QCOMPARE(frame_->Model()->Rows()[0]->log.at(0).Kind, TTransLogLine::Error);

  answer = true;
  StartUpload({"m.bin"}, place);
  QVERIFY(WaitBalloons(2));
  QCOMPARE(balloons_[1], QStringLiteral("전송완료|\"m.bin\" |1"));
  // One entry per upload, because each of the two uploads asked once. A waiting upload keeps the
  // view from closing.
  QCOMPARE(canClose, (QList<bool>{false, false}));
  QCOMPARE(uploads, (QList<int>{1, 1}));
  // Once both uploads have ended, nothing blocks closing.
  QVERIFY(frame_->CanClose());
  QCOMPARE(frame_->CountRunning("upload"), 0);
}

void TransferJobsTest::runningDownloadsAndCancel() {
  QDir().mkpath(dir_->filePath("down"));
  WriteBytes(Path("s.bin"), Pattern(2000));
  StartUpload({"s.bin"});
  QVERIFY(WaitBalloons(1));
  // The only row belongs to the finished upload, so clearing finished rows empties the view.
  frame_->N2Click();
  QCOMPARE(frame_->Model()->rowCount(), 0);

  // The seed download's part waits at the gate.
  std::string mediaId;
  // init starts a fresh blog, so the first media entry is the file just uploaded.
  blog_->WithState([&](BlogState& s) { mediaId = s.media.begin()->second.id; });
  Gate* gate = gate_.get();
  // Registered for paths under /slow/ and runs on the server thread. It blocks at the gate first,
  // then serves the media file under the blog's lock.
  blog_->RegisterHandler("GET", "/slow/", [gate, mediaId](TestBlog& blog, const HttpRequest&, HttpResponse& response) {
    gate->Wait();
    auto lock = blog.Lock();
    for (const auto& [key, m] : blog.State().media)
      if (m.id == mediaId) {
        response.bodyFile = m.file;
        response.fileLength = m.size;
      }
  });
  auto seed = std::make_unique<Tseeddown>();
  seed->AddSeedFile(SeedEntry{"s.bin", 2000, 1, 0, {blog_->Url("/slow/" + mediaId)}});
  seed->SetTargetFolder(QFile::encodeName(dir_->filePath("down")).toStdString() + "/");
  Start(std::move(seed));
  // Once the seed's request sits at the gate, the seed counts as a running download.
  QVERIFY(QTest::qWaitFor([&] { return gate->Waiting() == 1; }, kWaitMs));
  // The download's first request gets no answer until the client gives up.
  blog_->StallNext(1);
  Tdownload* download = StartDownload("s.bin", 2000, uploaded_[0], "down2");
  // The seed download and the ordinary download are both counted under "download".
  QCOMPARE(frame_->CountRunning("download"), 2);
  QCOMPARE(frame_->CountRunning("upload"), 0);
  // Running downloads do not block closing, unlike the waiting upload in questionsAndCanClose.
  QVERIFY(frame_->CanClose());

  Boxes boxes;
  // Row order is not assumed: FindByJob tells which of the two rows belongs to the stalled
  // download.
  const int row = frame_->Model()->FindByJob(download) == frame_->Model()->Rows()[1].get() ? 1 : 0;
  frame_->Tree()->setCurrentIndex(frame_->Model()->index(row, 0));
  frame_->SetFileDialogs([&](QWidget*, const QString&) { return QStringList{Path("s.bin")}; }, {});
  // On a download row N8 adds nothing and shows a message box; that is the first of the two
  // expected texts.
  frame_->N8Click();  // not an upload
  frame_->UpdateMenu();
  QVERIFY(frame_->Menu()->findChild<QAction*>("N1")->isEnabled());
  // Boxes answers Yes, so the selected download is cancelled and its row removed.
  frame_->N1Click();
  QCOMPARE(boxes.Texts(), (QStringList{"업로드리스트가 없습니다.", "취소 하시겠습니까?"}));
  QCOMPARE(frame_->Model()->rowCount(), 1);
  QCOMPARE(frame_->CountRunning("download"), 1);
  // Cut off at once; its end still comes, to a view without its row.
  QVERIFY(WaitBalloons(2));
  // Cut off before its first file began, it may not know the file's name yet.
  QVERIFY(balloons_[1].startsWith(QStringLiteral("전송취소|\"")) && balloons_[1].endsWith(QStringLiteral("\" |2")));
  // After Refresh only the seed's job is still held by the frame.
  frame_->Refresh();
  QCOMPARE(frame_->Jobs().Jobs().size(), 1u);

  // Once the gate opens, the seed finishes and writes the full pattern.
  gate->Open();
  QVERIFY(WaitBalloons(3));
  QCOMPARE(balloons_[2], QStringLiteral("전송완료|\"s.bin\" |1"));
  QCOMPARE(ReadBytes(dir_->filePath("down/s.bin")), Pattern(2000));
}

// An upload of a.txt and b.txt stops at a question about the storage post. While it waits, the
// test adds files to its list and saves the list, then checks what can still be added and saved
// after the upload has ended.
void TransferJobsTest::addFilesAndSaveList() {
  for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"}) WriteBytes(Path(name), Pattern(100));
  const std::string place = AddPlace("<created>x</created><lastupload>시작시간:2026-12-12 09:00:00</lastupload>");
  QStringList chosen;
  QString saveTo = Path("사용자업로드목록.txt");
  frame_->SetFileDialogs([&](QWidget*, const QString&) { return chosen; },
                         [&](QWidget*, const QString&, const QString& name) {
                           return name == QStringLiteral("사용자업로드목록.txt") ? saveTo : QString();
                         });
  Tupload* upload = nullptr;
  QString savedWhileRunning;
  Boxes boxes([&](const QString& text) {
    if (text.startsWith(QStringLiteral("업로드 리스트안의"))) return false;  // every item
    // The mark question: the upload waits here, running.
    frame_->Tree()->setCurrentIndex(frame_->Model()->index(0, 0));
    // a.txt is already in the list, so this adds 0. The next call adds c.txt and b.txt, of which
    // only c.txt is new, so it adds 1.
    chosen = {Path("a.txt")};
    frame_->N8Click();
    chosen = {Path("c.txt"), Path("b.txt")};
    frame_->N8Click();
    // The list is saved while the job still runs, so the file holds a, b and c as CRLF-terminated
    // lines.
    frame_->N9Click();
    savedWhileRunning = QString::fromStdString(ReadBytes(saveTo));
    return true;
  });
  // The local upload stays unset until here, which is why the question callback does not use it.
  upload = StartUpload({"a.txt", "b.txt"}, place);
  QVERIFY(WaitBalloons(4));
  QCOMPARE(balloons_.mid(0, 3),
           (QStringList{"업로드 추가|업로드리스트에 0개(중복제외)의 파일이 추가되었습니다.|1",
                        "업로드 추가|업로드리스트에 1개(중복제외)의 파일이 추가되었습니다.|1",
                        "저장완료|저장 되었습니다.\r\n저장된 리스트는 \"업로드 리스트파일 불러오기\"로 다시 불러올수 있습니다.|1"}));
  const QString dir = dir_->path();
  QCOMPARE(savedWhileRunning, QStringLiteral("%1/a.txt\r\n%1/b.txt\r\n%1/c.txt\r\n").arg(dir));
  // The end notice names c.txt and counts all three files.
  QCOMPARE(balloons_[3], QStringLiteral("전송완료|\"c.txt\"  외 총3개|1"));
  QCOMPARE(upload->QueueItems().size(), 3u);

  // The job has taken its last file: nothing more goes in, and it says so.
  boxes.shown.clear();
  // The job has ended, so even a new file adds 0 and the balloon says so.
  chosen = {Path("d.txt")};
  frame_->Tree()->setCurrentIndex(frame_->Model()->index(0, 0));
  frame_->N8Click();
  QCOMPARE(balloons_.last(), QStringLiteral("업로드 추가|업로드리스트에 0개(중복제외)의 파일이 추가되었습니다.|1"));
  // The folder of the chosen files is stored as the last folder, in local 8-bit encoding.
  QCOMPARE(settings_->lastdir.get(), QFile::encodeName(dir).toStdString());
  // Only the unfinished items: none are left.
  Boxes yes;
  frame_->N9Click();
  QCOMPARE(yes.Texts().last(), QStringLiteral("저장할 항목이 없습니다."));
}

QTEST_MAIN(TransferJobsTest)
#include "TransferJobsTest.moc"
