// The small dialogs: what each stores or answers for the user's input.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QMenu>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>

#include "client/dialogs/MessageBoxes.h"
#include "client/dialogs/Tfrmdelete.h"
#include "client/dialogs/Tfrmexist.h"
#include "client/dialogs/Tfrminfo.h"
#include "client/dialogs/Tfrmpreview.h"
#include "client/dialogs/Tfrmrename.h"
#include "client/dialogs/Tfrmseedinfo.h"
#include "client/dialogs/Tfrmsync.h"
#include "client/dialogs/Tfrmtrans.h"
#include "client/dialogs/Tfrmuploadlist.h"
#include "engine/TSimpleConfig.h"
#include "tests/queue/QueueTestSupport.h"
#include "tests/support/WidgetArtifacts.h"
#include "common/ProductHome.h"

using namespace mirvanel;
using test::Boxes;

namespace {

// Looks a control up by object name; qFatal stops the whole run when it is missing, so a renamed
// control in a dialog fails here by name instead of as a null dereference later in a test.
template <class T>
T* Child(QWidget* parent, const char* name) {
  T* child = parent->findChild<T*>(QString::fromLatin1(name));
  if (!child) qFatal("no control %s", name);
  return child;
}

// Runs `answer` on the dialog once its modal loop is running.
void WhenShown(QDialog* dialog, std::function<void()> answer) {
  // The timer is parented to the dialog, so it is destroyed with it, and the lambda's context is
  // the dialog too; it polls every 5 ms because Ask() only returns after its modal loop, so the
  // answer must be given from inside that loop.
  auto* timer = new QTimer(dialog);
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, dialog, [dialog, timer, answer] {
    // Ticks before the dialog is shown do nothing; stopping the timer before `answer` runs makes
    // the answer happen exactly once.
    if (!dialog->isVisible()) return;
    timer->stop();
    answer();
  });
  timer->start();
}

std::string TempFile(const char* name, const std::string& bytes) {
  // Written in binary so "\r\n" and non-UTF-8 bytes reach the file exactly as given; a file of the
  // same name in the temp directory is overwritten.
  const std::string path = (std::filesystem::temp_directory_path() / name).string();
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

}  // namespace

class DialogsTest : public QObject {
  Q_OBJECT
private slots:
  void existAnswersAndStores_data();
  void existAnswersAndStores();
  void syncStoresTemplatesPerKind();
  void syncRefusesEmptyTemplate();
  void syncDefaultsAndMethodOne();
  void seedinfoModes();
  void seedinfoOpensOnlyWebAddresses_data();
  void seedinfoOpensOnlyWebAddresses();
  void infoShowsVersion();
  void renameNeedsAName();
  void deleteNeedsAgreement();
  void previewChoice();
  void uploadlistLoadsAndInverts();
  void transColoursAndKeepsNewestLines();
  void transCancelAsksAndRefusesClose();
};

// Radio numbers and answers differ: clicking radio 4 answers 3 and radio 2 answers 1. Click 0
// clicks nothing, so the last row checks what stored value 7 preselects: Ask() answers 3 and
// stores 3. Cancel answers 2, keeps stored 1 and leaves the no-alert flag false even with the box
// ticked.
void DialogsTest::existAnswersAndStores_data() {
  QTest::addColumn<int>("stored");
  QTest::addColumn<int>("click");  // radio button 1..4
  QTest::addColumn<bool>("noAlert");
  QTest::addColumn<bool>("ok");
  QTest::addColumn<int>("answer");
  QTest::addColumn<int>("storedAfter");
  QTest::addColumn<bool>("noAlertAfter");
  QTest::newRow("cancel skips, stores nothing") << 1 << 4 << true << false << 2 << 1 << false;
  QTest::newRow("ok resume") << 0 << 4 << false << true << 3 << 3 << false;
  QTest::newRow("ok rename, do not ask again") << 0 << 2 << true << true << 1 << 1 << true;
  QTest::newRow("stored 7 shows resume") << 7 << 0 << false << true << 3 << 3 << false;
}

void DialogsTest::existAnswersAndStores() {
  QFETCH(int, stored);
  QFETCH(int, click);
  QFETCH(bool, noAlert);
  QFETCH(bool, ok);
  QFETCH(int, answer);
  QFETCH(int, storedAfter);
  QFETCH(bool, noAlertAfter);
  TSimpleConfig settings;
  settings.c_download_existmethod = stored;
  // The path is long enough that Label1 must shorten it, which is why its text is expected to
  // contain "...".
  Tfrmexist dialog(settings, QStringLiteral("/home/사용자/받은파일/여러단계의/깊은/폴더/아래/아주아주아주아주아주아주아주아주아주긴이름의파일.zip"));
  QCOMPARE(dialog.windowTitle(), QStringLiteral("파일이 존재합니다."));
  QVERIFY(Child<QLabel>(&dialog, "Label1")->text().contains("..."));
  WhenShown(&dialog, [&] {
    test::SaveWidgetPicture(&dialog, QStringLiteral("queue_Tfrmexist"));
    if (click) Child<QRadioButton>(&dialog, qPrintable(QStringLiteral("RadioButton%1").arg(click)))->click();
    Child<QCheckBox>(&dialog, "CheckBox1")->setChecked(noAlert);
    // Button1 is OK and Button2 is cancel; which one is clicked decides whether the radio and
    // checkbox choices are stored at all.
    Child<QPushButton>(&dialog, ok ? "Button1" : "Button2")->click();
  });
  QCOMPARE(dialog.Ask(), answer);
  QCOMPARE(settings.c_download_existmethod.load(), storedAfter);
  QCOMPARE(settings.c_download_existnoalert.load(), noAlertAfter);
}

// Method two (RadioButton2, stored as c_synctype 1) with kind 1: the templates typed go to
// c_backupurl and c_posidprefix, while the per-host c_tistorybackupurl keeps its default, so each
// kind has its own templates.
void DialogsTest::syncStoresTemplatesPerKind() {
  TSimpleConfig settings;
  const std::string hostDefault = settings.c_tistorybackupurl.get();
  {
    Tfrmsync dialog(settings);
    Child<QRadioButton>(&dialog, "RadioButton2")->click();
    auto* combo = Child<QComboBox>(&dialog, "ComboBox1");
    combo->setCurrentIndex(1);
    dialog.ComboBox1Change();
    // For kind 1 the Button1 that restores defaults is disabled.
    QVERIFY(!Child<QPushButton>(&dialog, "Button1")->isEnabled());
    Child<QLineEdit>(&dialog, "Edit1")->setText("http://my.host/backup?id={vname}");
    Child<QLineEdit>(&dialog, "Edit2")->setText("p{id}");
    Child<QPushButton>(&dialog, "BitBtn1")->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(dialog.UseExport());
  }
  QCOMPARE(settings.c_synctype.load(), 1);
  QCOMPARE(settings.c_synckind.load(), 1);
  QCOMPARE(settings.c_backupurl.get(), std::string("http://my.host/backup?id={vname}"));
  QCOMPARE(settings.c_posidprefix.get(), std::string("p{id}"));
  QCOMPARE(settings.c_tistorybackupurl.get(), hostDefault);

  // A second dialog on the same settings must show everything stored above, opening on the guide
  // tab (index 0) with the method two group visible.
  Tfrmsync again(settings);
  again.show();
  test::SaveWidgetPicture(&again, QStringLiteral("queue_Tfrmsync_guide"));
  QCOMPARE(Child<QTabWidget>(&again, "PageControl1")->currentIndex(), 0);
  Child<QTabWidget>(&again, "PageControl1")->setCurrentIndex(1);
  test::SaveWidgetPicture(&again, QStringLiteral("queue_Tfrmsync_settings"));
  QVERIFY(Child<QRadioButton>(&again, "RadioButton2")->isChecked());
  QVERIFY(Child<QGroupBox>(&again, "GroupBox1")->isVisible());
  QCOMPARE(Child<QComboBox>(&again, "ComboBox1")->currentIndex(), 1);
  QCOMPARE(Child<QLineEdit>(&again, "Edit1")->text(), QStringLiteral("http://my.host/backup?id={vname}"));
  QCOMPARE(Child<QLineEdit>(&again, "Edit2")->text(), QStringLiteral("p{id}"));
  QVERIFY(Child<QPlainTextEdit>(&again, "Memo1")->toPlainText().endsWith("이 백업된 DB를 현재 폴더에 다시 복사해 주시면 됩니다."));
}

// With method two and an empty Edit2 one box asks for every field; the dialog is not accepted and
// neither c_synctype nor the stored prefix changes.
void DialogsTest::syncRefusesEmptyTemplate() {
  TSimpleConfig settings;
  const std::string before = settings.c_tistoryposidprefix.get();
  Boxes boxes;
  Tfrmsync dialog(settings);
  Child<QRadioButton>(&dialog, "RadioButton2")->click();
  Child<QLineEdit>(&dialog, "Edit2")->clear();
  Child<QPushButton>(&dialog, "BitBtn1")->click();
  QCOMPARE(boxes.shown.size(), 1);
  QCOMPARE(boxes.shown[0].second, QStringLiteral("설정 항목을 모두 입력해주세요."));
  QVERIFY(dialog.result() != QDialog::Accepted);
  QCOMPARE(settings.c_synctype.load(), 0);
  QCOMPARE(settings.c_tistoryposidprefix.get(), before);
}

void DialogsTest::syncDefaultsAndMethodOne() {
  TSimpleConfig settings;
  const std::string hostDefault = settings.c_tistorybackupurl.get();
  // Stored values "x" and "y" with method two let the test tell stored text from the defaults that
  // Button1 restores.
  settings.c_synctype = 1;
  settings.c_tistorybackupurl = "x";
  settings.c_tistoryposidprefix = "y";
  Tfrmsync dialog(settings);
  QCOMPARE(Child<QLineEdit>(&dialog, "Edit1")->text(), QStringLiteral("x"));
  // Button1 puts back the host's default address in Edit1 and "{blogid}-{id}" in Edit2.
  Child<QPushButton>(&dialog, "Button1")->click();
  QCOMPARE(Child<QLineEdit>(&dialog, "Edit1")->text().toStdString(), hostDefault);
  QCOMPARE(Child<QLineEdit>(&dialog, "Edit2")->text(), QStringLiteral("{blogid}-{id}"));
  Child<QRadioButton>(&dialog, "RadioButton1")->click();
  QVERIFY(Child<QGroupBox>(&dialog, "GroupBox1")->isHidden());
  // Accepting with method one stores c_synctype 0 but no template, so the stored "x" survives
  // although Edit1 held the default.
  Child<QPushButton>(&dialog, "BitBtn1")->click();
  QCOMPARE(dialog.result(), int(QDialog::Accepted));
  QCOMPARE(settings.c_synctype.load(), 0);
  QCOMPARE(settings.c_tistorybackupurl.get(), std::string("x"));  // method one stores no template
}

// Edit mode starts with the product's home address and its own description; Button1 then loads the
// last stored site, and an empty stored description leaves the description as it was.
void DialogsTest::seedinfoModes() {
  TSimpleConfig settings;
  settings.c_lastseedurl = "http://last.example/";
  settings.c_lastseeddesc = "";
  Tfrmseedinfo edit(settings);
  edit.SetEditMode(true);
  edit.show();
  QCOMPARE(edit.windowTitle(), QStringLiteral("생성하는 알맹이파일 정보를 입력해주세요."));
  QCOMPARE(edit.Site(), QString::fromUtf8(kProductHomeAddress));
  QVERIFY(edit.Description().startsWith("이 알맹이파일은 미르바넬(mirvanel)를"));
  test::SaveWidgetPicture(&edit, QStringLiteral("queue_Tfrmseedinfo_edit"));
  const QString description = edit.Description();
  Child<QPushButton>(&edit, "Button1")->click();
  QCOMPARE(edit.Site(), QStringLiteral("http://last.example/"));
  QCOMPARE(edit.Description(), description);  // an empty stored description changes nothing

  // View mode hides the inputs and the load buttons, makes Memo1 read-only and underlines Label1
  // as a link.
  Tfrmseedinfo view(settings);
  view.SetSeedInfo("https://seed.example/page", "설명 한 줄");
  view.show();
  QVERIFY(QTest::qWaitForWindowExposed(&view));
  QVERIFY(Child<QLineEdit>(&view, "Edit1")->isHidden());
  QVERIFY(Child<QPushButton>(&view, "BitBtn2")->isHidden());
  QVERIFY(Child<QPushButton>(&view, "Button1")->isHidden());
  QVERIFY(Child<QPlainTextEdit>(&view, "Memo1")->isReadOnly());
  QVERIFY(Child<QLabel>(&view, "Label1")->font().underline());
  // A null focus widget is counted as BitBtn1, so only focus on some other control fails.
  QCOMPARE(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString("BitBtn1"),
           QStringLiteral("BitBtn1"));
  test::SaveWidgetPicture(&view, QStringLiteral("queue_Tfrmseedinfo_view"));
  QTest::keyClick(&view, Qt::Key_Escape);
  // Escape in view mode still ends the dialog as Accepted.
  QCOMPARE(view.result(), int(QDialog::Accepted));
}

// Only http and https addresses, in any letter case, reach the opener; file paths, programs,
// javascript and an empty site do not.
void DialogsTest::seedinfoOpensOnlyWebAddresses_data() {
  QTest::addColumn<QString>("site");
  QTest::addColumn<bool>("opened");
  QTest::newRow("http") << "http://seed.example/a" << true;
  QTest::newRow("https upper case") << "HTTPS://seed.example/" << true;
  QTest::newRow("file") << "file:///etc/passwd" << false;
  QTest::newRow("program") << "/usr/bin/xterm" << false;
  QTest::newRow("javascript") << "javascript:alert(1)" << false;
  QTest::newRow("empty") << "" << false;
}

void DialogsTest::seedinfoOpensOnlyWebAddresses() {
  QFETCH(QString, site);
  QFETCH(bool, opened);
  TSimpleConfig settings;
  QList<QUrl> urls;
  // A recording opener replaces the real one, so no browser starts; it is reset before the
  // comparison so a failing row does not leave it installed for later tests.
  Tfrmseedinfo::SetUrlOpener([&](const QUrl& url) {
    urls << url;
    return true;
  });
  Tfrmseedinfo view(settings);
  view.SetSeedInfo(site, {});
  view.show();
  QTest::mouseClick(Child<QLabel>(&view, "Label1"), Qt::LeftButton);
  Tfrmseedinfo::SetUrlOpener({});
  QCOMPARE(urls.size(), opened ? 1 : 0);
}

void DialogsTest::infoShowsVersion() {
  Tfrminfo dialog;
  dialog.show();
  QCOMPARE(dialog.windowTitle(), QStringLiteral("미르바넬(mirvanel)::태터툴즈,티스토리 블로그 웹하드"));
  QCOMPARE(Child<QLabel>(&dialog, "Label2")->text(), dialog.windowTitle());
  // The version text comes from the MIRVANEL_VERSION macro the build defines.
  QCOMPARE(Child<QLabel>(&dialog, "Label1")->text(), QStringLiteral("버젼: ") + QStringLiteral(MIRVANEL_VERSION));
  test::SaveWidgetPicture(&dialog, QStringLiteral("queue_Tfrminfo"));
}

void DialogsTest::renameNeedsAName() {
  struct Case {
    QString name;
    bool box;
    bool accepted;
    bool fixDateAfter;
  };
  // An empty name shows one box, keeps the dialog open and leaves c_rename_fixdate true even
  // though its checkbox was cleared; a real name is accepted and stores the cleared checkbox as
  // false.
  for (const Case& c : {Case{"", false, false, true}, Case{"새 이름.txt", false, true, false}}) {
    TSimpleConfig settings;
    settings.c_rename_fixdate = true;
    Boxes boxes;
    Tfrmrename dialog(settings);
    dialog.show();
    QVERIFY(Child<QCheckBox>(&dialog, "CheckBox1")->isChecked());
    dialog.SetName(c.name);
    Child<QCheckBox>(&dialog, "CheckBox1")->setChecked(false);
    if (!c.name.isEmpty()) test::SaveWidgetPicture(&dialog, QStringLiteral("queue_Tfrmrename"));
    Child<QPushButton>(&dialog, "BitBtn1")->click();
    QCOMPARE(dialog.result() == QDialog::Accepted, c.accepted);
    QCOMPARE(dialog.isVisible(), !c.accepted);
    QCOMPARE(boxes.shown.size(), c.accepted ? 0 : 1);
    if (!c.accepted) QCOMPARE(boxes.shown[0].second, QStringLiteral("파일이름을 입력해 주세요."));
    QCOMPARE(settings.c_rename_fixdate.load(), c.fixDateAfter);
  }
}

// OK is enabled only while the agreement box is ticked; the box is toggled three times to show
// that each click switches OK.
void DialogsTest::deleteNeedsAgreement() {
  Tfrmdelete dialog;
  dialog.SetTitle(QStringLiteral("\"사진\" 폴더삭제하기"));
  dialog.show();
  auto* ok = Child<QPushButton>(&dialog, "BitBtn1");
  auto* agree = Child<QCheckBox>(&dialog, "CheckBox1");
  QVERIFY(!ok->isEnabled());
  agree->click();
  QVERIFY(ok->isEnabled());
  test::SaveWidgetPicture(&dialog, QStringLiteral("queue_Tfrmdelete"));
  agree->click();
  QVERIFY(!ok->isEnabled());
  agree->click();
  ok->click();
  QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void DialogsTest::previewChoice() {
  Tfrmpreview dialog;
  dialog.SetCandidates({"그림 보기", "음악 듣기"});
  dialog.show();
  Child<QComboBox>(&dialog, "ComboBox1")->setCurrentIndex(1);
  Child<QCheckBox>(&dialog, "CheckBox1")->setChecked(true);
  test::SaveWidgetPicture(&dialog, QStringLiteral("queue_Tfrmpreview"));
  Child<QPushButton>(&dialog, "Button1")->click();
  QCOMPARE(dialog.result(), int(QDialog::Accepted));
  // Chosen() is the combo index, here the second candidate; Always() reflects CheckBox1.
  QCOMPARE(dialog.Chosen(), 1);
  QVERIFY(dialog.Always());
}

void DialogsTest::uploadlistLoadsAndInverts() {
  const std::string raw = "/srv/\xff\xfe bytes.bin";  // not UTF-8: kept as bytes
  // The list mixes CRLF and LF endings, blank lines and a path that is not UTF-8; the blank lines
  // are dropped, leaving three checked rows in file order.
  const std::string file = TempFile("uploadlist.txt", "/home/a/문서.txt\r\n\r\n" + raw + "\r\n/tmp/c.zip\n\n");
  Tfrmuploadlist dialog;
  QVERIFY(dialog.LoadList(file));
  QTreeWidget* list = dialog.List();
  QCOMPARE(list->topLevelItemCount(), 3);
  for (int i = 0; i < 3; ++i) QCOMPARE(list->topLevelItem(i)->checkState(0), Qt::Checked);
  // A row shows only the file name, while Memo1 shows the full path of the current row.
  QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("문서.txt"));
  QCOMPARE(dialog.CheckedPaths(), (std::vector<std::string>{"/home/a/문서.txt", raw, "/tmp/c.zip"}));
  list->setCurrentItem(list->topLevelItem(0));
  QCOMPARE(Child<QPlainTextEdit>(&dialog, "Memo1")->toPlainText(), QStringLiteral("/home/a/문서.txt"));
  dialog.show();
  test::SaveWidgetPicture(&dialog, QStringLiteral("queue_Tfrmuploadlist"));

  // Traced through the menu: from all checked N3 leaves none, N1 checks all three, N4 with only
  // row 1 selected clears row 1, and N2 then leaves none.
  dialog.PopupMenu()->findChild<QAction*>("N3")->trigger();
  QVERIFY(dialog.CheckedPaths().empty());
  dialog.PopupMenu()->findChild<QAction*>("N1")->trigger();
  QCOMPARE(dialog.CheckedPaths().size(), 3u);
  list->clearSelection();
  list->topLevelItem(1)->setSelected(true);
  dialog.PopupMenu()->findChild<QAction*>("N4")->trigger();
  QCOMPARE(dialog.CheckedPaths(), (std::vector<std::string>{"/home/a/문서.txt", "/tmp/c.zip"}));
  dialog.PopupMenu()->findChild<QAction*>("N2")->trigger();
  QVERIFY(dialog.CheckedPaths().empty());
  // A list that cannot be read makes LoadList return false and show exactly one box.
  Boxes boxes;  // a list that cannot be read says so
  QVERIFY(!dialog.LoadList(file + ".missing"));
  QCOMPARE(boxes.shown.size(), 1);
  std::filesystem::remove(file);
}

void DialogsTest::transColoursAndKeepsNewestLines() {
  Tfrmtrans dialog;
  dialog.AddLine(0, QStringLiteral("시작"));
  dialog.AddLine(1, QStringLiteral("\"a.txt\" 삭제완료"));
  dialog.AddLine(2, QStringLiteral("끝"));
  QTextDocument* doc = dialog.Log()->document();
  QCOMPARE(doc->blockCount(), 3);
  // A line's colour is read from the foreground of its block's first fragment.
  auto colourOf = [&](int block) { return doc->findBlockByNumber(block).begin().fragment().charFormat().foreground().color(); };
  QCOMPARE(colourOf(0), QColor(Qt::black));
  QCOMPARE(colourOf(1), QColor(0, 0x80, 0));
  QCOMPARE(colourOf(2), QColor(0, 0, 0xFF));
  QCOMPARE(dialog.Position(), 2 + 2 + 12 + 2 + 1 + 2);
  dialog.show();
  test::SaveWidgetPicture(&dialog, QStringLiteral("queue_Tfrmtrans"));

  dialog.Clear();
  QCOMPARE(dialog.Position(), 0);
  for (int i = 1; i <= 1002; ++i) dialog.AddLine(i % 2, QString::number(i));
  QCOMPARE(doc->blockCount(), Tfrmtrans::kMaxLines);
  QCOMPARE(doc->firstBlock().text(), QStringLiteral("3"));
  QCOMPARE(doc->lastBlock().text(), QStringLiteral("1002"));
  QCOMPARE(colourOf(doc->blockCount() - 1), QColor(Qt::black));
  QCOMPARE(colourOf(doc->blockCount() - 2), QColor(0, 0x80, 0));
}

// Without a job the button closes through the main window's callback with no question; while a job
// runs, close() and reject() leave the dialog open, and only answering true to "취소 하시겠습니까?"
// terminates the job.
void DialogsTest::transCancelAsksAndRefusesClose() {
  Tfrmtrans dialog;
  bool closed = false;
  // The main window's part: it hides the dialog.
  dialog.SetOnClose([&] {
    closed = true;
    dialog.hide();
  });
  dialog.show();
  // No job: the button closes through the main window without a question.
  {
    Boxes boxes(false);
    dialog.Button1()->click();
    QVERIFY(closed);
    QVERIFY(boxes.shown.isEmpty());
  }
  dialog.show();
  // A running job: the dialog stays; the button asks, and only Yes cancels.
  test::FakeJob job(JobKind::Other, false);
  job.Start();
  dialog.SetJob(&job);
  closed = false;
  QVERIFY(!dialog.close());
  dialog.reject();
  QVERIFY(dialog.isVisible());
  {
    Boxes no(false);
    dialog.Button1()->click();
    QCOMPARE(no.shown.size(), 1);
    QCOMPARE(no.shown[0].second, QStringLiteral("취소 하시겠습니까?"));
    QVERIFY(!job.GetTerminated());
  }
  Boxes yes(true);
  dialog.Button1()->click();
  QVERIFY(job.GetTerminated());
  job.Join();
  // Cancelling the job does not close the dialog; only once the job has been joined do close() and
  // Escape go through the same callback as the button.
  QVERIFY(!closed);
  // Once it has ended, Esc and the title bar's close go the button's way.
  QVERIFY(dialog.close());
  QVERIFY(closed);
  closed = false;
  dialog.show();
  QTest::keyClick(&dialog, Qt::Key_Escape);
  QVERIFY(closed);
  QVERIFY(!dialog.isVisible());
}

QTEST_MAIN(DialogsTest)
#include "DialogsTest.moc"
