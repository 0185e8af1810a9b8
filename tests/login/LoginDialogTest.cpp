// The login dialog against the test blog: the road to a logged-in account,
// the blog choice, failures and cancels that leave everything as it was, the
// OK step's rules and the saved logins.
#include <cstdio>

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>

#include "client/login/Tfrmlogin.h"
#include "client/login/Tfrmloginsel.h"
#include "client/login/Tfrmplace.h"
#include "engine/TSimpleConfig.h"
#include "engine/Tintf_place.h"
#include "engine/Tupload.h"
#include "tests/login/LoginTestSupport.h"
#include "tests/support/FakeXdgOpen.h"
#include "tests/support/WidgetArtifacts.h"

using namespace mirvanel;
using namespace mirvanel::test;

namespace {

// Types a login into the dialog by control name: the API address into the editable combo box, then
// the login address, user and password. Child ends the whole run with qFatal when a name is
// missing, so renaming a control in the dialog stops every test here.
void Fill(Tfrmlogin& d, const std::string& api, const std::string& user, const std::string& password,
          const QString& loginUrl = "127.0.0.1/login") {
  Child<QComboBox>(&d, "ComboBox2")->setEditText(QString::fromStdString(api));
  Child<QLineEdit>(&d, "Edit3")->setText(loginUrl);
  Child<QLineEdit>(&d, "Edit1")->setText(QString::fromStdString(user));
  Child<QLineEdit>(&d, "Edit2")->setText(QString::fromStdString(password));
}

// BitBtn1 is the OK button; the tests also read its caption and enabled state to tell a running
// login from an idle dialog.
QPushButton* Ok(Tfrmlogin& d) { return Child<QPushButton>(&d, "BitBtn1"); }

// Two blogs, each given as id, name and address, force the login to ask which one to use; the
// tests expect the addresses as the offered items, and id "2" with its name after the second is
// picked.
void SetTwoBlogs(LoginWorld& w) {
  w.blog.WithState([](testblog::BlogState& s) {
    s.blogs = {{"1", "첫째", "http://one.example/"}, {"2", "둘째", "http://two.example/"}};
  });
}

}  // namespace

class LoginDialogTest : public QObject {
  Q_OBJECT
private slots:
  // QtTest calls init before every test function. The config is one shared instance, so each test
  // starts with no remembered login (-1), saved passwords on and the storage notice off, whatever
  // the previous test left behind.
  void init() {
    TSimpleConfig& c = TSimpleConfig::Instance();
    c.c_lastloginid = -1;
    c.savepassword = true;
    c.c_showplacenotice = false;
  }

  // With the blog's single default blog no choice window appears, and OK ends in an accepted
  // dialog with blog id "1", the typed API address, a new catalogue row for this address and user,
  // and no message box.
  void oneBlogLogsIn() {
    LoginWorld w;
    Tfrmlogin d(*w.account);
    d.show();
    Fill(d, w.Api(), "kim", "pw");
    Child<QSpinBox>(&d, "SpinEdit1")->setValue(10);
    SaveWidgetPicture(&d, "login_dialog");
    Ok(d)->click();
    // Straight after the click the reply may or may not have arrived, so either a running login or
    // an already accepted dialog passes; QTRY then waits for acceptance.
    QVERIFY(d.LoggingIn() || d.result() == QDialog::Accepted);
    QTRY_COMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(w.account->BlogId(), std::string("1"));
    QCOMPARE(w.account->ApiUrl(), w.Api());
    QVERIFY(w.account->LoginId() > 0);
    QCOMPARE(w.account->FindLoginId(w.Api(), "kim"), w.account->LoginId());
    QVERIFY(w.boxes.shown.empty());
  }

  // The part size of a login that added its row is kept with the row: the
  // next start offers it, and uploads cut their parts to it.
  void firstLoginKeepsItsPartSize() {
    LoginWorld w;
    {
      Tfrmlogin d(*w.account);
      d.show();
      Fill(d, w.Api(), "kim", "pw");
      Child<QSpinBox>(&d, "SpinEdit1")->setValue(1);
      Ok(d)->click();
      QTRY_COMPARE(d.result(), int(QDialog::Accepted));
    }
    // A new start: a new catalogue object on the same file.
    w.account = std::make_unique<Ttistory>(w.tmp.file("main.db"));
    Tfrmlogin again(*w.account);
    again.show();
    // Nothing is typed into the second dialog, so the API address and the part size of 1 can only
    // come from what the first login kept.
    QCOMPARE(Child<QComboBox>(&again, "ComboBox2")->currentText(), QString::fromStdString(w.Api()));
    QCOMPARE(Child<QSpinBox>(&again, "SpinEdit1")->value(), 1);
    Ok(again)->click();
    QTRY_COMPARE(again.result(), int(QDialog::Accepted));
    QCOMPARE(w.account->Account().splitsize, 1);

    const std::string path = w.tmp.file("큰 파일.bin");
    // The file is 2 × 1048576 + 1000 bytes; with a part size of 1 the upload must cut it into
    // 1048576, 1048576 and 1000 bytes, the list compared at the end.
    const std::string bytes(2 * 1048576 + 1000, 'x');
    std::FILE* out = std::fopen(path.c_str(), "wb");
    QVERIFY(out);
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    TSimpleConfig settings;
    settings.c_upload_retrytime = 0;
    // The part size handed to the job is read back from the catalogue account, so a wrongly kept
    // value shows up as wrong part sizes on the blog.
    Tupload job(TtransAccount::From(w.account->Account()), w.account->Account().splitsize);
    job.SetSettings(&settings);
    job.SetPaths({path});
    job.SetCategory("0", w.account->BlogName());
    job.Start();
    job.Join();
    QVERIFY(!job.Record().Snapshot().error);
    std::vector<std::int64_t> parts;
    w.blog.WithState([&](testblog::BlogState& s) {
      for (const auto& [id, m] : s.media) parts.push_back(m.size);
    });
    QCOMPARE(parts, (std::vector<std::int64_t>{1048576, 1048576, 1000}));
  }

  void twoBlogsAskWhichOne() {
    LoginWorld w;
    SetTwoBlogs(w);
    Tfrmlogin d(*w.account);
    d.show();
    Fill(d, w.Api(), "kim", "pw");
    QStringList offered;
    // Registered before the click because the choice window is modal: the callback runs from that
    // window's own event loop, records the offered addresses, then picks the second entry and
    // confirms.
    WhenModal<Tfrmloginsel>([&](Tfrmloginsel* sel) {
      auto* combo = Child<QComboBox>(sel, "ComboBox1");
      for (int i = 0; i < combo->count(); ++i) offered << combo->itemText(i);
      SaveWidgetPicture(sel, "login_choose_blog");
      combo->setCurrentIndex(1);
      Child<QPushButton>(sel, "BitBtn1")->click();
    });
    Ok(d)->click();
    QTRY_COMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(offered, QStringList({"http://one.example/", "http://two.example/"}));
    QCOMPARE(w.account->BlogId(), std::string("2"));
    QCOMPARE(w.account->BlogName(), std::string("둘째"));
  }

  // Cancelling the blog choice ends the login without any message, keeps no catalogue row and sets
  // no blog id, and the OK button gets its idle caption and enabled state back.
  void cancelledChoiceReturnsToIdleQuietly() {
    LoginWorld w;
    SetTwoBlogs(w);
    Tfrmlogin d(*w.account);
    d.show();
    Fill(d, w.Api(), "kim", "pw");
    WhenModal<Tfrmloginsel>([](Tfrmloginsel* sel) { Child<QPushButton>(sel, "BitBtn2")->click(); });
    Ok(d)->click();
    QVERIFY(d.LoggingIn());
    QTRY_VERIFY(!d.LoggingIn());
    QVERIFY(d.isVisible());
    QVERIFY(Ok(d)->isEnabled());
    QCOMPARE(Ok(d)->text(), QString("확인"));
    QVERIFY(w.boxes.shown.empty());
    // FindLoginId gives 0 when no row matches the API address and user, which is how these tests
    // check that nothing was kept.
    QCOMPARE(w.account->FindLoginId(w.Api(), "kim"), 0);
    QVERIFY(w.account->BlogId().empty());
  }

  // A rejected password ends in exactly one error box, keeps no row for the typed login and leaves
  // the dialog open with its idle caption.
  void wrongPasswordKeepsEverything() {
    LoginWorld w;
    // A different account is made current first, so the checks below can tell whether the failed
    // login changed any of its fields.
    const TtistoryAccount before{3, "http://old.example/", "", "old", "secret", 6, "", "9", ""};
    w.account->SetAccount(before);
    Tfrmlogin d(*w.account);
    d.show();
    Fill(d, w.Api(), "kim", "typo");
    Ok(d)->click();
    QTRY_VERIFY(!d.LoggingIn());
    QCOMPARE(w.boxes.shown.size(), size_t(1));
    QCOMPARE(w.boxes.shown[0].first, MessageBoxes::Kind::Error);
    // The error text must start with "(801)"; QVERIFY2 prints the whole text when it does not.
    QVERIFY2(w.boxes.shown[0].second.startsWith("(801)"), qPrintable(w.boxes.shown[0].second));
    QCOMPARE(w.account->FindLoginId(w.Api(), "kim"), 0);
    const TtistoryAccount after = w.account->Account();
    QCOMPARE(after.apiurl, before.apiurl);
    QCOMPARE(after.userid, before.userid);
    QCOMPARE(after.blogid, before.blogid);
    QCOMPARE(after.loginid, before.loginid);
    QVERIFY(d.isVisible());
    QCOMPARE(Ok(d)->text(), QString("확인"));
  }

  // An empty password is caught before any request: the dialog is never shown, no login starts,
  // one box asks for the login data and the blog sees no getUsersBlogs call.
  void missingFieldIsRefused() {
    LoginWorld w;
    Tfrmlogin d(*w.account);
    Fill(d, w.Api(), "kim", "");
    Ok(d)->click();
    QVERIFY(!d.LoggingIn());
    QCOMPARE(w.boxes.Texts(), QStringList({"로그인 정보를 입력해 주십시요."}));
    QCOMPARE(w.Calls("blogger.getUsersBlogs"), 0);
  }

  // The cancel button and the title bar's close button both stop a stalled
  // login at once, and the dialog stays open.
  void cancelDuringStalledReply_data() {
    QTest::addColumn<bool>("byCloseButton");
    QTest::newRow("취소") << false;
    QTest::newRow("close") << true;
  }
  void cancelDuringStalledReply() {
    QFETCH(bool, byCloseButton);
    LoginWorld w;
    w.blog.StallNext(2);
    Tfrmlogin d(*w.account);
    d.show();
    Fill(d, w.Api(), "kim", "pw");
    Ok(d)->click();
    QVERIFY(d.LoggingIn());
    // While logging in, OK shows the busy caption and is disabled, so a second login cannot be
    // started.
    QCOMPARE(Ok(d)->text(), QString("로그인중.."));
    QVERIFY(!Ok(d)->isEnabled());
    SaveWidgetPicture(&d, "login_logging_in");
    QElapsedTimer clock;
    clock.start();
    if (byCloseButton)
      d.close();
    else
      Child<QPushButton>(&d, "BitBtn2")->click();
    QVERIFY(d.isVisible());
    // QTRY may wait up to five seconds, but the elapsed check demands under one second, so the
    // cancel must break off the stalled call rather than wait for its reply.
    QTRY_VERIFY_WITH_TIMEOUT(!d.LoggingIn(), 5000);
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(d.isVisible());
    QVERIFY(w.boxes.shown.empty());
    QCOMPARE(Ok(d)->text(), QString("확인"));
    QVERIFY(w.account->BlogId().empty());
    // Idle again: the dialog closes.
    d.close();
    QVERIFY(!d.isVisible());
  }

  // Unlike close(), Shutdown() ends a stalled login and hides the dialog before it returns: the
  // checks run straight after it, with no waiting, within one second.
  void shutdownDuringLoginLeavesAtOnce() {
    LoginWorld w;
    w.blog.StallNext(2);
    Tfrmlogin d(*w.account);
    d.show();
    Fill(d, w.Api(), "kim", "pw");
    Ok(d)->click();
    QElapsedTimer clock;
    clock.start();
    d.Shutdown();
    QVERIFY(!d.LoggingIn());
    QVERIFY(!d.isVisible());
    QVERIFY(clock.elapsed() < 1000);
  }

  // The program closes while the blog choice is open: the job waits on that
  // very question, so the dialog lets it go and closes once it has ended.
  void shutdownWhileAskingWhichBlog() {
    LoginWorld w;
    SetTwoBlogs(w);
    Tfrmlogin d(*w.account);
    d.show();
    Fill(d, w.Api(), "kim", "pw");
    // Shutdown is called from inside the choice window's event loop; the dialog ends rejected,
    // with no message box and no blog id.
    WhenModal<Tfrmloginsel>([&](Tfrmloginsel*) { d.Shutdown(); });
    Ok(d)->click();
    QTRY_VERIFY(!d.LoggingIn());
    QVERIFY(!d.isVisible());
    QCOMPARE(d.result(), int(QDialog::Rejected));
    QVERIFY(w.boxes.shown.empty());
    QVERIFY(w.account->BlogId().empty());
  }

  void noticeIsShownDuringLogin() {
    LoginWorld w;
    TSimpleConfig::Instance().c_showplacenotice = true;
    // The kept login with part size 6 is picked below through c_lastloginid 0, so the dialog fills
    // its own fields.
    w.KeepLogin(w.Api(), "kim", "pw", 6);
    {
      // The storage post and its notice, as another installation left them.
      const TtistoryAccount a{0, w.Api(), "", "kim", "pw", 6, "", "1", ""};
      std::string id, body;
      Tintf_place place(TtransAccount::From(a), {});
      QVERIFY(place.CreatePlace(id));
      QVERIFY(place.LoadPlace(id, body));
      // The stored notice has spaces at both ends and a <br>; the window must show it trimmed,
      // with the <br> as a line break.
      QVERIFY(place.SetValue(body, "notice", "  첫 줄<br>둘째 줄  "));
      QVERIFY(place.SavePlace(id, body));
      // The place id is set while the stored post's account is current, and the earlier account is
      // put back afterwards.
      TtistoryAccount before = w.account->Account();
      w.account->SetAccount(a);
      w.account->SetPlaceId(id);
      w.account->SetAccount(before);
    }
    TSimpleConfig::Instance().c_lastloginid = 0;
    Tfrmlogin d(*w.account);
    d.show();
    QString memo;
    bool readOnly = false, saveHidden = false, firstPageHidden = false;
    WhenModal<Tfrmplace>([&](Tfrmplace* p) {
      auto* m = Child<QPlainTextEdit>(p, "Memo1");
      memo = m->toPlainText();
      readOnly = m->isReadOnly();
      // Shown during login, the place window is read-only: the memo cannot be edited, the save
      // button is hidden and the first tab is not offered.
      saveHidden = !Child<QPushButton>(p, "BitBtn5")->isVisible();
      firstPageHidden = !Child<QTabWidget>(p, "PageControl1")->isTabVisible(0);
      SaveWidgetPicture(p, "login_notice");
      // Unchecking the notice switch and pressing OK here turns c_showplacenotice off, as checked
      // at the end.
      Child<QCheckBox>(p, "CheckBox1")->setChecked(false);
      Child<QPushButton>(p, "BitBtn1")->click();
    });
    Ok(d)->click();
    QTRY_COMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(memo, QString("첫 줄\n둘째 줄"));
    QVERIFY(readOnly);
    QVERIFY(saveHidden);
    QVERIFY(firstPageHidden);
    QVERIFY(!TSimpleConfig::Instance().c_showplacenotice);
  }

  void okStepRules_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("api");
    QTest::addColumn<QString>("admin");
    QTest::newRow("no scheme") << "blog.example/api" << "http://blog.example/api" << "http://blog.example/api";
    QTest::newRow("capital https") << "HTTPS://Blog.example/api" << "HTTPS://Blog.example/api"
                                   << "HTTPS://Blog.example/api";
    QTest::newRow("two slashes") << "http://blog.example/admin//" << "http://blog.example/admin//"
                                 << "http://blog.example/admin/";
    QTest::newRow("one slash") << "blog.example/" << "http://blog.example/" << "http://blog.example";
  }
  void okStepRules() {
    QFETCH(QString, typed);
    QFETCH(QString, api);
    QFETCH(QString, admin);
    QCOMPARE(Tfrmlogin::WithScheme(typed), api);
    QCOMPARE(Tfrmlogin::LoginAddress(typed), admin);
  }

  // SplitSize keeps 1 to 20 and gives 6 for anything else (0, 21, -3). ClampLoginIndex maps an
  // index beyond the end or a negative one to the last entry (5 or -1 with two entries gives 1)
  // and gives -1 when there are no entries.
  void splitSizeAndRememberedEntry() {
    for (auto [in, out] : {std::pair{0, 6}, {21, 6}, {1, 1}, {20, 20}, {-3, 6}}) QCOMPARE(Tfrmlogin::SplitSize(in), out);
    for (auto [index, count, out] : {std::tuple{5, 2, 1}, {-1, 2, 1}, {0, 2, 0}, {0, 0, -1}, {-1, 0, -1}})
      QCOMPARE(Tfrmlogin::ClampLoginIndex(index, count), out);
  }

  // c_lastloginid 5 with two kept logins clamps to index 1, so the second login fills the fields
  // and 1 is written back; the login address is the API address plus "login", as KeepLogin kept
  // it.
  void rememberedEntryFillsTheFields() {
    LoginWorld w;
    w.KeepLogin("http://a.example/", "anna", "pa", 4);
    w.KeepLogin("http://b.example/", "bert", "pb", 12);
    TSimpleConfig::Instance().c_lastloginid = 5;
    Tfrmlogin d(*w.account);
    QCOMPARE(Child<QComboBox>(&d, "ComboBox2")->currentIndex(), 1);
    QCOMPARE(Child<QComboBox>(&d, "ComboBox2")->currentText(), QString("http://b.example/"));
    QCOMPARE(Child<QLineEdit>(&d, "Edit1")->text(), QString("bert"));
    QCOMPARE(Child<QLineEdit>(&d, "Edit2")->text(), QString("pb"));
    QCOMPARE(Child<QLineEdit>(&d, "Edit3")->text(), QString("http://b.example/login"));
    QCOMPARE(Child<QSpinBox>(&d, "SpinEdit1")->value(), 12);
    QCOMPARE(int(TSimpleConfig::Instance().c_lastloginid), 1);

    // "새로입력" empties everything but the split size.
    Child<QPushButton>(&d, "Button2")->click();
    QCOMPARE(Child<QComboBox>(&d, "ComboBox2")->currentText(), QString());
    QCOMPARE(Child<QLineEdit>(&d, "Edit1")->text(), QString());
    QCOMPARE(Child<QLineEdit>(&d, "Edit3")->text(), QString());
    QCOMPARE(Child<QSpinBox>(&d, "SpinEdit1")->value(), 12);
  }

  // A remembered index with no kept logins leaves every field empty and resets c_lastloginid to
  // -1.
  void noSavedLogin() {
    LoginWorld w;
    TSimpleConfig::Instance().c_lastloginid = 3;
    Tfrmlogin d(*w.account);
    QCOMPARE(Child<QComboBox>(&d, "ComboBox2")->count(), 0);
    QCOMPARE(Child<QComboBox>(&d, "ComboBox2")->currentText(), QString());
    QCOMPARE(Child<QLineEdit>(&d, "Edit1")->text(), QString());
    QCOMPARE(int(TSimpleConfig::Instance().c_lastloginid), -1);
  }

  // The first kept login has a file row, so deleting it is confirmed and then refused; the second
  // has none and is deleted, clearing its fields.
  void deletingASavedLogin() {
    LoginWorld w;
    std::int32_t withFiles = w.KeepLogin("http://a.example/", "anna", "pa", 4);
    w.KeepLogin("http://b.example/", "bert", "pb", 6);
    Tfilerec rec;
    rec.filename = "a.txt";
    QVERIFY(w.account->AddFileRow("http://a.example/", "anna", rec));
    TSimpleConfig::Instance().c_lastloginid = 0;
    Tfrmlogin d(*w.account);
    auto* combo = Child<QComboBox>(&d, "ComboBox2");

    Child<QPushButton>(&d, "Button1")->click();
    QCOMPARE(w.boxes.Texts(), QStringList({"삭제하시겠습니까?",
                                           "해당로그인 정보로 저장되어 있는 파일목록이 있어 삭제할 수 없습니다.\r\n"
                                           "파일을 모두 삭제후에 로그인정보 삭제가 가능합니다."}));
    QCOMPARE(combo->count(), 2);
    QCOMPARE(w.account->FindLoginId("http://a.example/", "anna"), withFiles);

    w.boxes.shown.clear();
    combo->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt sends only on a user's choice, so the test
    // emits it to make the dialog load that entry.
    emit combo->activated(1);
    Child<QPushButton>(&d, "Button1")->click();
    QCOMPARE(w.boxes.Texts(), QStringList({"삭제하시겠습니까?", "삭제 하였습니다."}));
    QCOMPARE(combo->count(), 1);
    QCOMPARE(w.account->FindLoginId("http://b.example/", "bert"), 0);
    QCOMPARE(Child<QLineEdit>(&d, "Edit1")->text(), QString());

    // Answering No deletes nothing; without a chosen entry nothing is asked.
    w.boxes.shown.clear();
    w.boxes.answers = {false};
    combo->setCurrentIndex(0);
    emit combo->activated(0);
    Child<QPushButton>(&d, "Button1")->click();
    QCOMPARE(combo->count(), 1);
    Child<QPushButton>(&d, "Button2")->click();
    Child<QPushButton>(&d, "Button1")->click();
    // Only the declined confirmation was recorded: once Button2 has emptied the choice, Button1
    // shows no box at all.
    QCOMPARE(w.boxes.shown.size(), size_t(1));
  }

  // BitBtn3 opens the usage page through the fake opener, which records the address; the button
  // turns bold, the fake process is reaped and no message box appears.
  void usagePageOpensInTheBrowser() {
    LoginWorld w;
    Tfrmlogin d(*w.account);
    test::FakeXdgOpen fake(0);
    Child<QPushButton>(&d, "BitBtn3")->click();
    QTRY_VERIFY(fake.Started());
    QCOMPARE(QString::fromStdString(fake.Opened()), QString::fromUtf8(Tfrmlogin::kUsageUrl));
    QVERIFY(Child<QPushButton>(&d, "BitBtn3")->font().bold());
    QTRY_VERIFY(fake.Reaped());
    QCOMPARE(w.boxes.shown.size(), size_t(0));
  }
};

QObject* MakeLoginDialogTest() { return new LoginDialogTest; }

#include "LoginDialogTest.moc"
