// The storage place dialog against the test blog: the id's commands, the
// notice page and its one load, and the window staying usable while the
// blog answers.
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include "client/login/Tfrmplace.h"
#include "engine/TSimpleConfig.h"
#include "engine/Tintf_place.h"
#include "tests/login/LoginTestSupport.h"
#include "tests/support/WidgetArtifacts.h"

using namespace mirvanel;
using namespace mirvanel::test;

namespace {

QPushButton* Btn(Tfrmplace& d, const char* name) { return Child<QPushButton>(&d, name); }
QLineEdit* IdEdit(Tfrmplace& d) { return Child<QLineEdit>(&d, "Edit1"); }
QPlainTextEdit* Memo(Tfrmplace& d) { return Child<QPlainTextEdit>(&d, "Memo1"); }
// Index 1 is the notice page; showing it is what starts the notice load.
void ShowNoticePage(Tfrmplace& d) { Child<QTabWidget>(&d, "PageControl1")->setCurrentIndex(1); }

// Reads the notice straight from the blog's copy of the post, not through the dialog; with no such
// post the body stays empty.
std::string StoredNotice(LoginWorld& w, const std::string& id) {
  std::string body;
  w.blog.WithState([&](testblog::BlogState& s) {
    if (auto* p = s.FindPost(id)) body = p->description;
  });
  return Tintf_place::GetValue(body, "notice");
}

}  // namespace

class PlaceDialogTest : public QObject {
  Q_OBJECT
private slots:
  // The notice switch starts on for every test, so the dialog's checkbox begins checked.
  void init() { TSimpleConfig::Instance().c_showplacenotice = true; }

  // Creating an id needs a logged-in account, which LogInDirectly sets without going through the
  // login dialog.
  void createShowsAndKeepsTheId() {
    LoginWorld w;
    w.LogInDirectly();
    Tfrmplace d(*w.account);
    d.show();
    // The label names the blog address and the user of the current account.
    QCOMPARE(Child<QLabel>(&d, "Label2")->text(), QString("블로그:%1\n아이디:kim").arg(QString::fromStdString(w.Api())));
    QVERIFY(Child<QCheckBox>(&d, "CheckBox1")->isChecked());
    SaveWidgetPicture(&d, "place_settings_empty");
    Btn(d, "BitBtn3")->click();
    QTRY_VERIFY(!d.Busy());
    const QString id = IdEdit(d)->text();
    QVERIFY(!id.isEmpty());
    // The new id is shown, kept in the account and reported in one box.
    QCOMPARE(QString::fromStdString(w.account->GetPlaceId()), id);
    QCOMPARE(w.boxes.Texts(), QStringList({QString("새로운 \"%1\" ID값을 받았습니다.\r\n\r\n다른 프로그램에서 같은 "
                                                   "저장소를 사용하고자 한다면\r\n이 ID값을 똑같이 입력하세요.")
                                               .arg(id)}));
    SaveWidgetPicture(&d, "place_settings");

    // Again: refused before any request.
    const int before = w.Calls("metaWeblog.newPost");
    w.boxes.shown.clear();
    Btn(d, "BitBtn3")->click();
    QVERIFY(!d.Busy());
    QCOMPARE(w.boxes.Texts(), QStringList({"이미 ID값이 있습니다. 기존의 값을 먼저 삭제하세요."}));
    QCOMPARE(w.Calls("metaWeblog.newPost"), before);

    // Delete empties the shown and the kept id.
    w.boxes.shown.clear();
    Btn(d, "BitBtn6")->click();
    QTRY_VERIFY(!d.Busy());
    QCOMPARE(w.boxes.Texts(), QStringList({"저장소를 정말 삭제하시겠습니까?", "삭제 했습니다."}));
    QCOMPARE(IdEdit(d)->text(), QString());
    QCOMPARE(w.account->GetPlaceId(), std::string());
    w.boxes.shown.clear();
    // With no id left, delete refuses at once without asking.
    Btn(d, "BitBtn6")->click();
    QCOMPARE(w.boxes.Texts(), QStringList({"ID값이 없습니다."}));
  }

  void failuresShowTheServiceText() {
    LoginWorld w;
    w.LogInDirectly();
    Tfrmplace d(*w.account);
    // The next request fails with the given fault text; the box shows that text after its prefix,
    // and no id is set.
    w.blog.FaultNext(500, "막혔습니다", 1);
    Btn(d, "BitBtn3")->click();
    QTRY_VERIFY(!d.Busy());
    QCOMPARE(w.boxes.Texts(), QStringList({"에러: 막혔습니다"}));
    QCOMPARE(IdEdit(d)->text(), QString());
  }

  void enteredIdIsKeptAsTyped() {
    LoginWorld w;
    w.LogInDirectly();
    w.account->SetPlaceId("41");
    Tfrmplace d(*w.account);
    QCOMPARE(IdEdit(d)->text(), QString("41"));
    QStringList answers{"77", ""};
    Tfrmplace::SetIdAsker([&](QWidget*, QString& value) {
      value = answers.takeFirst();
      return true;
    });
    w.boxes.answers = {false};  // "No" to replacing the shown id
    Btn(d, "BitBtn4")->click();
    QCOMPARE(IdEdit(d)->text(), QString("41"));
    // Declining the replace question means the asker is never called, so both answers are still
    // queued.
    QCOMPARE(answers.size(), 2);
    Btn(d, "BitBtn4")->click();
    // The second click takes "77"; the third takes the empty answer, which clears the kept id;
    // each of these two saves is reported once.
    QCOMPARE(IdEdit(d)->text(), QString("77"));
    QCOMPARE(w.account->GetPlaceId(), std::string("77"));
    Btn(d, "BitBtn4")->click();
    QCOMPARE(w.account->GetPlaceId(), std::string());
    QCOMPARE(w.boxes.Texts().count("저장했습니다"), 2);

    // The program's own input box, answered as a user would.
    Tfrmplace::SetIdAsker(nullptr);
    QString caption, prompt;
    WhenModal<QDialog>([&](QDialog* box) {
      caption = box->windowTitle();
      if (auto* label = box->findChild<QLabel*>()) prompt = label->text();
      box->findChild<QLineEdit*>()->setText("88");
      box->accept();
    });
    Btn(d, "BitBtn4")->click();
    QCOMPARE(caption, QString("ID값"));
    QCOMPARE(prompt, QString("새로운 ID값을 입력해주세요."));
    QCOMPARE(w.account->GetPlaceId(), std::string("88"));
  }

  void noticeRoundTripAndOneLoad() {
    LoginWorld w;
    w.LogInDirectly();
    std::string id;
    {
      // The place post is made directly, outside the dialog, whose notice page then loads it once.
      Tintf_place place(TtransAccount::From(w.account->Account()), {});
      QVERIFY(place.CreatePlace(id));
    }
    w.account->SetPlaceId(id);
    {
      Tfrmplace d(*w.account);
      d.show();
      ShowNoticePage(d);
      QTRY_VERIFY(!d.Busy());
      QCOMPARE(w.Calls("metaWeblog.getPost"), 1);
      Memo(d)->setPlainText("하나\n둘\n셋");
      Btn(d, "BitBtn5")->click();
      QTRY_VERIFY(!d.Busy());
      QCOMPARE(w.boxes.Texts(), QStringList({"저장하시겠습니까?", "저장했습니다"}));
      // Saving turns each line break into <br>, three lines into two <br>s, and a new dialog turns
      // them back into line breaks on load.
      QCOMPARE(StoredNotice(w, id), std::string("하나<br>둘<br>셋"));
      // Back and forth: loaded once only (the save read the post itself).
      const int reads = w.Calls("metaWeblog.getPost");
      Child<QTabWidget>(&d, "PageControl1")->setCurrentIndex(0);
      ShowNoticePage(d);
      QVERIFY(!d.Busy());
      QCOMPARE(w.Calls("metaWeblog.getPost"), reads);
    }
    Tfrmplace again(*w.account);
    again.show();
    ShowNoticePage(again);
    QTRY_VERIFY(!again.Busy());
    QCOMPARE(Memo(again)->toPlainText(), QString("하나\n둘\n셋"));
    SaveWidgetPicture(&again, "place_notice");
  }

  // A notice containing the closing tag is refused after the save is confirmed and before any
  // request: two boxes and no getPost call.
  void noticeWithItsOwnTagIsRefused() {
    LoginWorld w;
    w.LogInDirectly();
    w.account->SetPlaceId("5");
    Tfrmplace d(*w.account);
    Memo(d)->setPlainText("a</notice>b");
    const int before = w.Calls("metaWeblog.getPost");
    Btn(d, "BitBtn5")->click();
    QVERIFY(!d.Busy());
    QCOMPARE(w.boxes.shown.size(), size_t(2));
    QCOMPARE(w.boxes.shown[1].second, QString("에러: 저장할 값에 <notice> 표시가 들어 있어 저장소에 쓸 수 없습니다."));
    QCOMPARE(w.Calls("metaWeblog.getPost"), before);
  }

  // After the notice page could not be read, a save does not silently put
  // the (empty) memo over the stored notice.
  void saveAfterFailedLoadAsksFirst() {
    LoginWorld w;
    w.LogInDirectly();
    std::string id, body;
    {
      Tintf_place place(TtransAccount::From(w.account->Account()), {});
      QVERIFY(place.CreatePlace(id));
      QVERIFY(place.LoadPlace(id, body));
      QVERIFY(place.SetValue(body, "notice", "진짜 공지"));
      QVERIFY(place.SavePlace(id, body));
    }
    w.account->SetPlaceId(id);
    Tfrmplace d(*w.account);
    w.blog.FaultNext(500, "잠시 안됩니다", 1);
    // The single fault hits the notice load, which leaves the memo empty and shows no box.
    ShowNoticePage(d);
    QTRY_VERIFY(!d.Busy());
    QCOMPARE(Memo(d)->toPlainText(), QString());
    QVERIFY(w.boxes.shown.empty());  // a failed load is silent

    w.boxes.answers = {true, false};  // save? yes; replace the notice? no
    Btn(d, "BitBtn5")->click();
    QTRY_VERIFY(!d.Busy());
    QCOMPARE(w.boxes.shown.size(), size_t(2));
    // The second box is the extra question about replacing the notice; answering No keeps the
    // stored text.
    QCOMPARE(w.boxes.shown[1].first, MessageBoxes::Kind::Question);
    QCOMPARE(StoredNotice(w, id), std::string("진짜 공지"));
  }

  void staysResponsiveWhileTheBlogStalls() {
    LoginWorld w;
    w.LogInDirectly();
    // The stalled reply keeps the create call running while the checks below look at the busy
    // state.
    w.blog.StallNext(3);
    auto d = std::make_unique<Tfrmplace>(*w.account);
    d->show();
    Btn(*d, "BitBtn3")->click();
    QVERIFY(d->Busy());
    QVERIFY(!Btn(*d, "BitBtn3")->isEnabled());
    QVERIFY(!Btn(*d, "BitBtn2")->isEnabled());
    QCOMPARE(d->cursor().shape(), Qt::BusyCursor);
    // The event loop runs: a timer fires while the call hangs.
    bool ticked = false;
    QTimer::singleShot(20, [&] { ticked = true; });
    QTRY_VERIFY(ticked);
    // Close is refused while busy; the dialog stays visible.
    d->close();
    QVERIFY(d->isVisible());
    QElapsedTimer clock;
    clock.start();
    d.reset();  // aborts and joins
    // Destroying the busy dialog must finish within a second even though the blog still stalls.
    QVERIFY(clock.elapsed() < 1000);
  }

  void okKeepsTheNoticeSwitchAndCloseDoesNot() {
    LoginWorld w;
    w.LogInDirectly();
    {
      Tfrmplace d(*w.account);
      Child<QCheckBox>(&d, "CheckBox1")->setChecked(false);
      // BitBtn2 closes without storing the unchecked switch; BitBtn1 accepts and stores it.
      Btn(d, "BitBtn2")->click();
      QVERIFY(TSimpleConfig::Instance().c_showplacenotice);
    }
    Tfrmplace d(*w.account);
    Child<QCheckBox>(&d, "CheckBox1")->setChecked(false);
    Btn(d, "BitBtn1")->click();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QVERIFY(!TSimpleConfig::Instance().c_showplacenotice);
  }
};

QObject* MakePlaceDialogTest() { return new PlaceDialogTest; }

#include "PlaceDialogTest.moc"
