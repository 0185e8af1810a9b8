// The program's question boxes as a user meets them, through the real box:
// "예(&Y)" and "아니오(&N)", Y and N without Alt, Enter for the default,
// Escape and closing for No; then every place that asks, with its default.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>

#include <functional>
#include <thread>

#include "client/dialogs/MessageBoxes.h"
#include "client/dialogs/Tfrmseedinfo.h"
#include "client/dialogs/Tfrmsync.h"
#include "client/dialogs/Tfrmoption.h"
#include "client/dialogs/Tfrmtrans.h"
#include "client/localfolder/Tframefolder.h"
#include "client/login/Tfrmlogin.h"
#include "client/login/Tfrmplace.h"
#include "client/transfer/Tframetrans.h"
#include "common/WindowMessages.h"
#include "engine/TPluginManager.h"
#include "engine/TSimpleConfig.h"
#include "engine/Tintf_place.h"
#include "engine/Ttistory.h"
#include "engine/Tupload.h"
#include "shellbrowser/TJamShellList.h"
#include "tests/queue/QueueTestSupport.h"
#include "tests/stored/StoredWindowSupport.h"
#include "tests/support/QuestionKeys.h"
#include "tests/support/WindowDrops.h"

using namespace mirvanel;
using mirvanel::test::AnswerModal;
using mirvanel::test::AnswerNextQuestion;
using mirvanel::test::AnswerQuestions;
using mirvanel::test::SeenQuestion;

namespace {

// The two button captions every question box must show, in this order.
const QString kYes = QString::fromUtf8("예(&Y)");
const QString kNo = QString::fromUtf8("아니오(&N)");
// An empty sequence, which stands for closing the box from the window manager instead of pressing
// keys.
const QKeySequence kClose;  // the window manager's close

// Escapes and anchors the text, so the whole box text must match character for character, CR/LF
// included.
QRegularExpression Exactly(const QString& text) {
  return QRegularExpression(QRegularExpression::anchoredPattern(QRegularExpression::escape(text)));
}

}  // namespace

class QuestionBoxesTest : public QObject {
  Q_OBJECT

  // One place that asks: what it shows, the default it gives, and how to
  // make it ask, answering with keys. ask returns what the box showed.
  struct Site {
    const char* name;
    QRegularExpression text;
    DefaultAnswer answer;
    // ask triggers its place's question with the given keys queued and checks that the No answer
    // took effect. It returns null when something failed.
    std::function<std::shared_ptr<SeenQuestion>(QuestionBoxesTest&, const QKeySequence&)> ask;
    // The expected box title. Most places use the program title, and a few pass "확인".
    const char* caption = "미르바넬(mirvanel)";
  };

private slots:
  // One test blog and one logged-in window are shared by every row. The 3000-byte file is uploaded
  // to the first top-level folder, so the stored list has exactly one row for the sites that
  // select row 0. Each site has to leave that state as it found it.
  void initTestCase() {
    test::UseOwnWindowTestHome();
    QVERIFY(blog_.Start());
    window_ = test::MakeWindow();
    QVERIFY(test::LogIn(*window_, blog_));
    QVERIFY(test::WriteBytes(QFile::encodeName(files_.filePath("보관.bin")), QByteArray(3000, 'x')));
    window_->FolderTree()->setCurrentItem(window_->FolderTree()->topLevelItem(0));
    window_->UploadLocalSelection({QFile::encodeName(files_.filePath("보관.bin"))});
    QTRY_COMPARE_WITH_TIMEOUT(window_->FileCount(), 1, 20000);
  }

  void cleanupTestCase() {
    if (window_) window_->CloseWithoutQuestions();
    window_.reset();
  }

  // The keys of the box itself, for both defaults.
  void keysAnswer_data() {
    QTest::addColumn<bool>("defaultYes");
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<bool>("answer");
    const auto both = [](const char* name, const QKeySequence& keys, bool whenYes, bool whenNo) {
      QTest::addRow("%s, default yes", name) << true << keys << whenYes;
      QTest::addRow("%s, default no", name) << false << keys << whenNo;
    };
    both("y", QKeySequence(Qt::Key_Y), true, true);
    both("n", QKeySequence(Qt::Key_N), false, false);
    both("shift+y", QKeySequence(Qt::SHIFT | Qt::Key_Y), true, true);
    both("alt+y", QKeySequence(Qt::ALT | Qt::Key_Y), true, true);
    both("alt+n", QKeySequence(Qt::ALT | Qt::Key_N), false, false);
    both("enter", QKeySequence(Qt::Key_Return), true, false);
    both("escape", QKeySequence(Qt::Key_Escape), false, false);
    both("closed", kClose, false, false);
    both("a letter of no answer, then y", QKeySequence(QKeyCombination(Qt::Key_X), QKeyCombination(Qt::Key_Y)), true,
         true);
    both("ctrl+y answers nothing, then escape",
         QKeySequence(QKeyCombination(Qt::CTRL | Qt::Key_Y), QKeyCombination(Qt::Key_Escape)), false, false);
  }

  void keysAnswer() {
    QFETCH(bool, defaultYes);
    QFETCH(QKeySequence, keys);
    QFETCH(bool, answer);
    // The answer is queued before Question is called, because Question opens a modal box and does
    // not return until the box is answered.
    auto seen = AnswerNextQuestion(keys);
    const bool given =
        MessageBoxes::Question(nullptr, QString::fromUtf8("계속 할까요?"), defaultYes ? DefaultAnswer::Yes : DefaultAnswer::No);
    QVERIFY(seen->shown);
    QVERIFY(seen->closed);
    QCOMPARE(seen->title, QString::fromUtf8("미르바넬(mirvanel)"));
    QCOMPARE(seen->buttons, (QStringList{kYes, kNo}));
    QCOMPARE(seen->defaultButton, defaultYes ? kYes : kNo);
    QCOMPARE(seen->focused, seen->defaultButton);  // Enter takes what the user sees marked
    QCOMPARE(given, answer);
  }

  // Every place of the program that asks, with the default it gives: No where
  // saying Yes by mistake loses something, Yes for a plain confirmation.
  // Each is answered No (Enter where No is the default), and the call goes on
  // as No.
  void everyQuestion_data() {
    QTest::addColumn<int>("site");
    for (std::size_t i = 0; i < Sites().size(); ++i) QTest::newRow(Sites()[i].name) << int(i);
  }

  // Answers with N when the default is Yes and with Enter when it is No, so every place gets No.
  // The Enter case also checks that Enter really gives No there.
  void everyQuestion() {
    QFETCH(int, site);
    const Site& s = Sites()[static_cast<std::size_t>(site)];
    const bool defaultYes = s.answer == DefaultAnswer::Yes;
    const std::shared_ptr<SeenQuestion> seen = s.ask(*this, defaultYes ? QKeySequence(Qt::Key_N) : QKeySequence(Qt::Key_Return));
    QVERIFY(seen);
    QTRY_VERIFY(seen->closed);
    // QVERIFY2 prints the text that was shown when it does not match.
    QVERIFY2(s.text.match(seen->text).hasMatch(), qPrintable(seen->text));
    QCOMPARE(seen->title, QString::fromUtf8(s.caption));
    QCOMPARE(seen->buttons, (QStringList{kYes, kNo}));
    QCOMPARE(seen->defaultButton, defaultYes ? kYes : kNo);
    QCOMPARE(seen->focused, seen->defaultButton);
    QCOMPARE(seen->pressed, kNo);
  }

private:
  // Built once, on the first call, and shared by the _data function and every row.
  static const std::vector<Site>& Sites();

  // Returns null when the command is missing or disabled, and the row then fails at QVERIFY(seen).
  // The answer is queued before trigger(), since the question is modal inside it.
  std::shared_ptr<SeenQuestion> Ask(const char* command, const QKeySequence& keys) {
    QAction* action = window_->Command(command);
    if (!action || !action->isEnabled()) return nullptr;
    auto seen = AnswerNextQuestion(keys);
    action->trigger();
    return seen;
  }

  // A storage place with an id asks before each of its id commands.
  std::shared_ptr<SeenQuestion> AskInPlace(const char* button, const QKeySequence& keys) {
    // The id "41" is set for the dialog and cleared again afterwards, so later rows see no storage
    // place id.
    Ttistory& account = *window_->Account();
    account.SetPlaceId("41");
    Tfrmplace dialog(account);
    dialog.show();
    auto seen = AnswerNextQuestion(keys);
    dialog.findChild<QPushButton*>(button)->click();
    const bool asked = QTest::qWaitFor([&] { return seen->closed; });
    // After No, the dialog must not be busy with a call, and the id must be unchanged.
    const bool kept = !dialog.Busy() && account.GetPlaceId() == "41";  // No: no call, the id stays
    account.SetPlaceId("");
    return asked && kept ? seen : nullptr;
  }

  testblog::TestBlog blog_;
  std::unique_ptr<Tfrmmain> window_;
  QTemporaryDir files_;
};

const std::vector<QuestionBoxesTest::Site>& QuestionBoxesTest::Sites() {
  using T = QuestionBoxesTest;
  using Seen = std::shared_ptr<SeenQuestion>;
  static const std::vector<Site> sites = {
      {"stored file delete", Exactly("\"보관.bin\" 삭제하시겠습니까?"), DefaultAnswer::No,
       [](T& t, const QKeySequence& keys) -> Seen {
         // Row 0 is the file uploaded in initTestCase.
         t.window_->SelectRow(0);
         Seen seen = t.Ask("N3", keys);
         if (t.window_->FileCount() != 1 || t.window_->SingleJob()) return nullptr;  // No deletes nothing
         return seen;
       },
       "확인"},
      {"delete from the list only", Exactly("로컬목록에서만 삭제가 됩니다. 블로그에는 파일이 계속 남아있습니다.\r\n로컬목록에서만 삭제할까요?"),
       DefaultAnswer::Yes,
       [](T& t, const QKeySequence& keys) -> Seen {
         t.window_->SelectRow(0);
         Seen seen = t.Ask("N12", keys);
         return t.window_->FileCount() == 1 ? seen : nullptr;
       }},
      {"backup notice",
       QRegularExpression("^main_[0-9-]{10}(\\[[0-9]+\\])?\\.db 백업파일이 저장되었습니다\\.\r\n\r\n"
                          "이 백업저장 확인 메세지를 계속 보시겠습니까\\?$"),
       DefaultAnswer::Yes,
       [](T& t, const QKeySequence& keys) -> Seen {
         // Turns the notice on and queues an answer for the sync dialog that the list command
         // opens: the first radio button, then its OK. The notice's question comes up once the
         // list has been fetched.
         TSimpleConfig::Instance().c_backup_alert = true;
         AnswerModal<Tfrmsync>(t.window_.get(), [](Tfrmsync* d) {
           d->findChild<QRadioButton*>("RadioButton1")->setChecked(true);
           d->BitBtn1Click();
         });
         Seen seen = t.Ask("TBItem4", keys);
         const bool ended = QTest::qWaitFor([&] { return !t.window_->SingleJob() && !t.window_->FolderCallRunning(); });
         // The setting is put back to on afterwards, so the next run of this row asks again.
         const bool off = !TSimpleConfig::Instance().c_backup_alert;  // No turns the notice off
         TSimpleConfig::Instance().c_backup_alert = true;
         return ended && off ? seen : nullptr;
       }},
      {"local folder pane at start", Exactly("프로그램 시작시 자동으로 탐색폴더를 여시겠습니까?"), DefaultAnswer::No,
       [](T& t, const QKeySequence& keys) -> Seen {
         // The setting starts off, and No must leave it off.
         TSimpleConfig::Instance().c_shellvisible = false;
         Seen seen = t.Ask("N27", keys);
         return TSimpleConfig::Instance().c_shellvisible ? nullptr : seen;
       },
       "확인"},
      {"close", Exactly("미르바넬(mirvanel) 프로그램을 종료 하시겠습니까?"), DefaultAnswer::Yes,
       [](T& t, const QKeySequence& keys) -> Seen {
         TSimpleConfig::Instance().c_closeprompt = true;
         Seen seen = AnswerNextQuestion(keys);
         // close() returns false when the close question is answered No, and the window stays
         // shown. The prompt is switched off again so no later close asks.
         const bool closed = t.window_->close();
         TSimpleConfig::Instance().c_closeprompt = false;
         return closed || !t.window_->isVisible() ? nullptr : seen;
       }},
      {"portable use",
       Exactly("USB등 이동장치에서 미르바넬 프로그램을 포터블로 사용하고자 한다면\r\n설치폴더의 파일들을 그대로 "
               "복사만 해주면 됩니다.\r\n\r\n지금 설치폴더를 열어 보시겠습니까?"),
       DefaultAnswer::Yes, [](T& t, const QKeySequence& keys) { return t.Ask("TBItem25", keys); }},
      {"backup clean-up", QRegularExpression("^DB백업폴더에 [0-9]+개의 파일이 있습니다\\. 모두 삭제하시겠습니까\\?$"),
       DefaultAnswer::Yes,
       [](T& t, const QKeySequence& keys) -> Seen {
         // A dated backup file makes sure there is at least one file to count. No must leave it in
         // place.
         const QString kept = QString::fromStdString(t.window_->Account()->BackupFolder()) + "/main_2001-01-01.db";
         QDir().mkpath(QFileInfo(kept).path());
         if (!test::WriteBytes(QFile::encodeName(kept), "db")) return nullptr;
         Seen seen = t.Ask("TBItem6", keys);
         return QFile::exists(kept) ? seen : nullptr;
       }},
      {"seed file replace", Exactly("있는.mirvanel 파일이 이미 있습니다.\r\n바꾸시겠습니까?"), DefaultAnswer::No,
       [](T& t, const QKeySequence& keys) -> Seen {
         // The seed file is saved over an existing file that holds "old". No must leave its bytes
         // unchanged and leave no job running.
         const QString existing = t.files_.filePath("있는.mirvanel");
         if (!test::WriteBytes(QFile::encodeName(existing), "old")) return nullptr;
         t.window_->SelectRow(0);
         AnswerModal<Tfrmseedinfo>(t.window_.get(), [](Tfrmseedinfo* d) { d->findChild<QPushButton*>("BitBtn1")->click(); });
         // The name typed, then, after No, the dialog asking again is left.
         AnswerModal<QFileDialog>(t.window_.get(), [&t, existing](QFileDialog* d) {
           // Queued from inside the first handler, so it answers the file dialog that opens again
           // after No by rejecting it.
           AnswerModal<QFileDialog>(t.window_.get(), [](QFileDialog* again) { again->reject(); });
           d->setDirectory(QFileInfo(existing).path());
           d->findChild<QLineEdit*>("fileNameEdit")->setText(QFileInfo(existing).fileName());
           static_cast<QDialog*>(d)->accept();
         });
         Seen seen = t.Ask("N6", keys);
         return !t.window_->SingleJob() && test::ReadBytes(existing) == "old" ? seen : nullptr;
       }},
      {"transfer cancel", Exactly("취소 하시겠습니까?"), DefaultAnswer::Yes,
       [](T&, const QKeySequence& keys) -> Seen {
         // A separate frame with its own settings, so the window's transfer list is not touched.
         // No must keep the row and the running job. Cancel(false) then stops the job.
         TSimpleConfig settings;
         Tframetrans frame(settings);
         auto* job = frame.AddTransfer(std::make_unique<test::FakeJob>(JobKind::Upload, false));
         job->Start();
         frame.Tree()->setCurrentIndex(frame.Model()->index(0, 0));
         Seen seen = AnswerNextQuestion(keys);
         frame.N1Click();
         const bool kept = frame.Model()->rowCount() == 1 && !job->GetTerminated();
         job->Cancel(false);
         return kept ? seen : nullptr;
       }},
      {"transfer cancel all", Exactly("모두 취소 하시겠습니까?"), DefaultAnswer::Yes,
       [](T&, const QKeySequence& keys) -> Seen {
         TSimpleConfig settings;
         Tframetrans frame(settings);
         auto* job = frame.AddTransfer(std::make_unique<test::FakeJob>(JobKind::Download, false));
         job->Start();
         Seen seen = AnswerNextQuestion(keys);
         frame.N4Click();
         const bool kept = frame.Model()->rowCount() == 1 && !job->GetTerminated();
         job->Cancel(false);
         return kept ? seen : nullptr;
       }},
      {"upload list save",
       Exactly("업로드 리스트안의 미완료 항목들만 저장하시겠습니까?\r\nYes:미완료된 항목만 저장, No:모든 항목들 저장"),
       DefaultAnswer::Yes,
       [](T& t, const QKeySequence& keys) -> Seen {
         TSimpleConfig settings;
         Tframetrans frame(settings);
         // An upload that is never started, with one path. No saves every item, so the list file
         // holds that one path with CRLF.
         auto* upload = frame.AddTransfer(std::make_unique<Tupload>(TtransAccount{}, 1));
         upload->SetPaths({"/home/kim/가.txt"});
         frame.Tree()->setCurrentIndex(frame.Model()->index(0, 0));
         const QString list = t.files_.filePath("목록.txt");
         // File dialogs are stubbed: the first gets an empty function, and the second always
         // returns the list path.
         frame.SetFileDialogs({}, [&](QWidget*, const QString&, const QString&) { return list; });
         Seen seen = AnswerNextQuestion(keys);
         frame.N9Click();
         return test::ReadBytes(list) == "/home/kim/가.txt\r\n" ? seen : nullptr;  // No: every item
       }},
      {"a transfer's question", Exactly("이어받기를 할까요?"), DefaultAnswer::Yes,
       [](T&, const QKeySequence& keys) -> Seen {
         TSimpleConfig settings;
         Tframetrans frame(settings);
         auto* job = frame.AddTransfer(std::make_unique<test::FakeJob>(JobKind::Download));
         Seen seen = AnswerNextQuestion(keys);
         LResult result = -1;
         const QByteArray text = QString::fromUtf8("이어받기를 할까요?").toUtf8();
         // The question comes from a worker thread as a message carrying the job pointer and the
         // text, with 7 passed as given. No must come back as 0.
         std::thread sender([&] {
           result = frame.Target()->send(kMsgQuestion, reinterpret_cast<WParam>(job),
                                         reinterpret_cast<LParam>(text.constData()), 7);
         });
         // A question that never came releases the sender with its default.
         if (!QTest::qWaitFor([&] { return seen->closed; })) frame.Target()->close();
         sender.join();
         return result == 0 ? seen : nullptr;
       }},
      {"single job cancel", Exactly("취소 하시겠습니까?"), DefaultAnswer::Yes,
       [](T&, const QKeySequence& keys) -> Seen {
         Tfrmtrans dialog;
         dialog.show();
         test::FakeJob job(JobKind::Other, false);
         job.Start();
         // The job is detached from the dialog before it is cancelled.
         dialog.SetJob(&job);
         Seen seen = AnswerNextQuestion(keys);
         dialog.Button1()->click();
         const bool kept = !job.GetTerminated();
         dialog.SetJob(nullptr);
         job.Cancel(false);
         return kept ? seen : nullptr;
       }},
      {"kept login delete", Exactly("삭제하시겠습니까?"), DefaultAnswer::Yes,
       [](T& t, const QKeySequence& keys) -> Seen {
         Tfrmlogin dialog(*t.window_->Account());
         dialog.show();
         std::vector<Tloginrec> before, after;
         t.window_->Account()->LoadLogins(before);
         Seen seen = AnswerNextQuestion(keys);
         dialog.findChild<QPushButton*>("Button1")->click();
         t.window_->Account()->LoadLogins(after);
         // Requires the login kept by initTestCase, and No must leave the list the same size.
         return !before.empty() && after.size() == before.size() ? seen : nullptr;
       }},
      {"storage place: new id by hand", Exactly("이미 ID값이 있습니다. 새로운 값을 수동으로 입력하시겠습니까?"),
       DefaultAnswer::Yes, [](T& t, const QKeySequence& keys) { return t.AskInPlace("BitBtn4", keys); }},
      {"storage place: delete", Exactly("저장소를 정말 삭제하시겠습니까?"), DefaultAnswer::Yes,
       [](T& t, const QKeySequence& keys) { return t.AskInPlace("BitBtn6", keys); }},
      {"storage place: save", Exactly("저장하시겠습니까?"), DefaultAnswer::Yes,
       [](T& t, const QKeySequence& keys) { return t.AskInPlace("BitBtn5", keys); }},
      {"storage place: notice not loaded, replace",
       Exactly("블로그 내부 저장소의 공지를 불러오지 못했었습니다.\r\n저장되어 있는 공지를 이 내용으로 바꾸시겠습니까?"),
       DefaultAnswer::No,
       [](T& t, const QKeySequence& keys) -> Seen {
         Ttistory& account = *t.window_->Account();
         std::string id, body;
         // Creates a storage place through Tintf_place itself and stores a real notice in it, so
         // the test knows what the blog holds.
         Tintf_place place(TtransAccount::From(account.Account()), {});
         if (!place.CreatePlace(id) || !place.LoadPlace(id, body) || !place.SetValue(body, "notice", "진짜 공지") ||
             !place.SavePlace(id, body))
           return nullptr;
         account.SetPlaceId(id);
         Tfrmplace dialog(account);
         dialog.show();
         // The next blog request fails once with 500, so opening the notice tab cannot load the
         // notice.
         t.blog_.FaultNext(500, "잠시 안됩니다", 1);
         dialog.findChild<QTabWidget*>("PageControl1")->setCurrentIndex(1);
         if (!QTest::qWaitFor([&] { return !dialog.Busy(); })) return nullptr;
         // "저장하시겠습니까?" Yes, then the question of this row.
         auto seen = AnswerQuestions({QKeySequence(Qt::Key_Y), keys});
         dialog.findChild<QPushButton*>("BitBtn5")->click();
         if (!QTest::qWaitFor([&] { return seen->back().closed && !dialog.Busy(); })) return nullptr;
         body.clear();
         const bool kept = place.LoadPlace(id, body) && Tintf_place::GetValue(body, "notice") == "진짜 공지";
         account.SetPlaceId("");
         // The aliasing constructor points at the last box seen while sharing ownership of the
         // whole list.
         return kept ? std::shared_ptr<SeenQuestion>(seen, &seen->back()) : nullptr;
       }},
      {"preferred preview delete", Exactly("삭제하시겠습니까?"), DefaultAnswer::Yes,
       [](T& t, const QKeySequence& keys) -> Seen {
         const QString data = t.files_.filePath("plugindata");
         QDir().mkpath(data);
         // One preferred-preview line, so the option dialog's list shows exactly one item.
         if (!test::WriteBytes(QFile::encodeName(data + "/preferpreview.dat"), ".jpg\tgood\tGood viewer\r\n"))
           return nullptr;
         TPluginManager plugins(data.toStdString());
         plugins.SetFolder(data.toStdString());
         TSimpleConfig settings;
         Tfrmoption dialog(settings, plugins);
         auto* list = dialog.findChild<QTreeWidget*>("ListView2");
         if (!list || list->topLevelItemCount() != 1) return nullptr;
         list->setCurrentItem(list->topLevelItem(0));
         Seen seen = AnswerNextQuestion(keys);
         dialog.findChild<QAction*>("N3")->trigger();
         return list->topLevelItemCount() == 1 ? seen : nullptr;
       }},
      {"local folder drop", QRegularExpression("^.+\n폴더에 다운로드 하시겠습니까\\?$"), DefaultAnswer::Yes,
       [](T& t, const QKeySequence& keys) -> Seen {
         // Shows the test's file folder in a local folder pane. DownloadToFolder only counts
         // calls, and No must leave the count at 0.
         Tframefolder frame;
         frame.resize(800, 400);
         frame.show();
         int downloads = 0;
         frame.DownloadToFolder = [&](const QByteArray&) { ++downloads; };
         frame.LinkShell();
         frame.ShowFolder(t.files_.path().toStdString());
         TJamShellList* list = frame.JamShellList1();
         Seen seen = AnswerNextQuestion(keys);
         // The drop lands near the lower right corner of the list.
         frame.JamShellList1DragDrop(QPoint(list->width() - 10, list->height() - 10));
         // Asked once the drop has returned.
         if (!QTest::qWaitFor([&] { return seen->closed; })) return nullptr;
         return downloads == 0 ? seen : nullptr;
       }},
  };
  return sites;
}

QTEST_MAIN(QuestionBoxesTest)
#include "QuestionBoxesTest.moc"
