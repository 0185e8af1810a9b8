/*
 * Tests the widget helpers: icon lookup by path or by kind, average character size, the input
 * query form, the folder picker and the visual-styles lookups. Helpers that show a modal dialog
 * block in their own event loop, so each of those tests calls WhenModal before the helper.
 * WhenModal's timer then fires inside that loop and hands the open dialog to a lambda, which
 * checks it and answers it. The test checks the helper's return value and out-parameter once the
 * helper returns.
 */
#include <functional>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "client/widgets/BrowseForFolder.h"
#include "client/widgets/FileIconIndex.h"
#include "client/widgets/InputQueryEx.h"
#include "client/widgets/VisualStyles.h"
#include "platform/shell/ShellIconCache.h"
#include "tests/support/WidgetArtifacts.h"

using namespace mirvanel;

namespace {

// Runs answer on the modal dialog as soon as it shows.
void WhenModal(std::function<void(QWidget*)> answer) {
  // Parented to the application rather than to a dialog, this timer lives until a modal widget
  // appears, checking every 10 ms.
  auto* poll = new QTimer(qApp);
  QObject::connect(poll, &QTimer::timeout, [poll, answer] {
    if (QWidget* w = QApplication::activeModalWidget()) {
      // Stopping here makes answer run once, even though the dialog stays modal for a while;
      // deleteLater defers the deletion because the timer is still emitting the signal that runs
      // this lambda.
      poll->stop();
      poll->deleteLater();
      // Whatever answer leaves open (a failed check, a message box) is closed
      // rather than left waiting.
      auto* sweep = new QTimer(w);  // goes with the dialog
      // Only a QDialog is rejected; any other kind of modal widget would be left open.
      QObject::connect(sweep, &QTimer::timeout, [] {
        if (auto* left = qobject_cast<QDialog*>(QApplication::activeModalWidget())) left->reject();
      });
      // Two seconds gives answer time to finish its own click before the sweep closes anything.
      sweep->start(2000);
      // A failing QVERIFY or QCOMPARE inside answer returns from this lambda, not from the test
      // slot; the dialog is then left to the sweep, and the checks after the helper call catch the
      // failure.
      answer(w);
    }
  });
  poll->start(10);
}

}  // namespace

class GuiHelpersTest : public QObject {
  Q_OBJECT

private slots:
  void fileIconsByPathOrByKind() {
    QTemporaryDir dir;
    // encodeName gives the path in local 8-bit form, the std::string that GetFileIconIndex takes.
    const std::string base = QFile::encodeName(dir.path()).toStdString();
    QFile file(dir.path() + "/here.zip");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    ShellIconCache& cache = ShellIconCache::instance();
    const int folder = cache.folderIconIndex();
    // An existing directory passed with no attribute flags still gets the folder icon, so the kind
    // is found on disk.
    QCOMPARE(GetFileIconIndex(base, 0), folder);
    // A path that does not exist gets the folder icon when it carries the directory attribute.
    QCOMPARE(GetFileIconIndex("사진/없는 폴더", kFileAttributeDirectory), folder);
    const int zip = GetFileIconIndex("stored.zip", 0);
    // The zip icon comes from the extension alone: the case differs and the file does not exist,
    // yet the index matches.
    QCOMPARE(GetFileIconIndex("/nowhere/other.ZIP", 0), zip);
    QCOMPARE(GetFileIconIndex(base + "/here.zip", 0), zip);
    const int text = GetFileIconIndex("notes.txt", 0);
    QVERIFY(text != zip);
    QVERIFY(text != folder);
    QVERIFY(!cache.icon(zip).isNull());
  }

  void averageCharacterSize() {
    QFont font = QApplication::font();
    font.setPointSize(12);
    const QFontMetrics fm(font);
    const QSize size = GetAveCharSize(font);
    // The average width is the advance of the 52 letters divided by 52, with integer division: an
    // advance of 420 gives 8.
    QCOMPARE(size.width(), fm.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 52);
    QCOMPARE(size.height(), fm.height());
    QVERIFY(size.width() > 0);
  }

  void inputQueryOkTakesTheText() {
    QString value = "예전 이름";
    bool checked = false;
    WhenModal([&](QWidget* form) {
      QCOMPARE(form->windowTitle(), QString("폴더 만들기"));
      auto* edit = form->findChild<QLineEdit*>("Edit");
      QCOMPARE(edit->text(), QString("예전 이름"));
      QCOMPARE(edit->selectedText(), QString("예전 이름"));
      QCOMPARE(edit->maxLength(), 255);
      const QSize unit = GetAveCharSize(form->font());
      // 180 dialog units at a quarter of the average width each: with an average width of 8, the
      // form is 180 * 8 / 4 = 360 pixels wide.
      QCOMPARE(form->width(), 180 * unit.width() / 4);
      auto* ok = form->findChild<QPushButton*>("OK");
      auto* cancel = form->findChild<QPushButton*>("Cancel");
      QCOMPARE(ok->width(), 50 * unit.width() / 4);
      // bottom() + 1 is the first row below the edit, so OK starts 15 pixels under it.
      QCOMPARE(ok->y(), edit->geometry().bottom() + 1 + 15);
      QCOMPARE(form->height(), cancel->geometry().bottom() + 1 + 13);
      QVERIFY(ok->isDefault());
      QVERIFY(form->rect().contains(form->findChild<QLabel*>("Prompt")->geometry()));
      test::SaveWidgetPicture(form, "input_query");
      edit->setText("새 폴더");
      ok->click();
      // This runs only if every check above passed, so the QVERIFY(checked) after the call fails
      // when any of them failed.
      checked = true;
    });
    QVERIFY(InputQueryEx("폴더 만들기", "새로 만들 폴더의 이름을 입력하세요. 이름에 쓸 수 없는 글자는 빠집니다.", value));
    QVERIFY(checked);
    QCOMPARE(value, QString("새 폴더"));
  }

  // Over the window that asked, not in the middle of the screen.
  void inputQueryOpensCentredOnItsWindow() {
    QWidget window;
    window.setGeometry(20, 30, 500, 360);  // its centre is far from the screen's
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QPoint centre;
    WhenModal([&](QWidget* form) {
      centre = form->frameGeometry().center();
      form->findChild<QPushButton*>("Cancel")->click();
    });
    QString value;
    QVERIFY(!InputQueryEx("폴더이름", "새로 생성할 폴더이름을 입력해주세요.", value, &window));
    // The form may be up to 6 pixels off the window's centre, measured as Manhattan length.
    QVERIFY2((centre - window.frameGeometry().center()).manhattanLength() <= 6,
             qPrintable(QString("%1,%2").arg(centre.x()).arg(centre.y())));
  }

  void inputQueryCancelKeepsTheValue() {
    QString value = "그대로";
    WhenModal([](QWidget* form) {
      form->findChild<QLineEdit*>("Edit")->setText("바뀜");
      form->findChild<QPushButton*>("Cancel")->click();
    });
    QVERIFY(!InputQueryEx("검색", "찾을 파일 이름", value));
    // Cancel leaves the value untouched, even after the edit's text was changed.
    QCOMPARE(value, QString("그대로"));
  }

  void browseForFolderStartsAtThePathAndTakesTheChoice() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("start/sub"));
    std::string path = QFile::encodeName(dir.path() + "/start").toStdString();
    WhenModal([&](QWidget* w) {
      auto* dialog = qobject_cast<QFileDialog*>(w);
      QVERIFY(dialog);
      QCOMPARE(dialog->windowTitle(), QString("받을 폴더"));
      // Only the non-native dialog has child widgets such as fileNameEdit for findChild to reach.
      QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
      QVERIFY(dialog->testOption(QFileDialog::ReadOnly));
      QCOMPARE(dialog->directory().absolutePath(), dir.path() + "/start");
      QCOMPARE(dialog->selectedFiles().value(0), dir.path() + "/start");
      // Typed into the name box: picking in the list races the dialog's
      // folder model, which loads in the background.
      auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
      QVERIFY(name);
      name->setText("sub");
      // Typing a name makes the selection the subfolder, before any click in the list.
      QCOMPARE(dialog->selectedFiles().value(0), dir.path() + "/start/sub");
      QMetaObject::invokeMethod(dialog, "accept");
    });
    QVERIFY(BrowseForFolder(nullptr, "받을 폴더", "", path, false, false, false));
    QCOMPARE(QString::fromStdString(path), dir.path() + "/start/sub");
  }

  void browseForFolderClearsAPathThatIsNoFolder() {
    std::string path = "/no/such/folder";
    WhenModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    QVERIFY(!BrowseForFolder(nullptr, "폴더", "", path, true, true, true));
    // A start path that is not a folder is cleared, even when the dialog is rejected.
    QVERIFY(path.empty());
  }

  void visualStylesAreNeverAvailable() {
    QVERIFY(!VisualStyles::Available());
    // Each name looked up comes back null.
    QVERIFY(VisualStyles::Function("OpenThemeData") == nullptr);
    QVERIFY(VisualStyles::Function("EnableTheming") == nullptr);
  }
};

QTEST_MAIN(GuiHelpersTest)
#include "GuiHelpersTest.moc"
