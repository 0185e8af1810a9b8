// Qt's own dialogs and the program's message boxes in Korean under LANG=C
// (the test runs with LANG=C), and message titles that fit.
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QInputDialog>
#include <QTemporaryDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include <functional>

#include "client/dialogs/MessageBoxes.h"
#include "client/main/ApplicationSetup.h"
#include "client/widgets/BrowseForFolder.h"
#include "client/widgets/InputQueryEx.h"
#include "plugin/media/windows/PromptSeam.h"
#include "tests/media/ModalAnswer.h"
#include "tests/support/WidgetArtifacts.h"

using mirvanel::MessageBoxes;

namespace {

// Texts come box by box, in the order each box returns its buttons, so the ordered comparisons in
// fileDialogs depend on that order.
QStringList ButtonTexts(QWidget* w) {
  QStringList texts;
  for (auto* box : w->findChildren<QDialogButtonBox*>())
    for (QAbstractButton* b : box->buttons()) texts << b->text();
  return texts;
}

// A missing label gives "(none)" rather than an empty string, so the comparison fails and shows
// which label was absent.
QString LabelText(QWidget* w, const char* name) {
  auto* label = w->findChild<QLabel*>(name);
  return label ? label->text() : QStringLiteral("(none)");
}

}  // namespace

class KoreanDialogsTest : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() {
    // The system locale must stay C, so any Korean seen below comes from the translations
    // SetUpApplication loads and not from the environment.
    QCOMPARE(QLocale::system().name(), QString("C"));
    QVERIFY2(mirvanel::SetUpApplication(), "Qt's Korean translations are missing (scripts/deps)");
    // Qt appends a display name to every window title; the program sets none.
    QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
  }

  // Kind 0 is the open dialog, 1 the save dialog and 2 the folder browser; only the folder row
  // passes its title in, while the open and save calls pass none and expect Qt's translated
  // default.
  void fileDialogs_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("nameLabel");
    QTest::addColumn<QStringList>("buttons");
    QTest::newRow("open") << 0 << "열기" << "파일 이름(&N):" << QStringList{"열기(&O)", "취소"};
    QTest::newRow("save") << 1 << "다른 이름으로 저장" << "파일 이름(&N):" << QStringList{"저장(&S)", "취소"};
    QTest::newRow("folder") << 2 << "저장 폴더선택" << "디렉터리:" << QStringList{"선택(&C)", "취소"};
  }

  void fileDialogs() {
    QFETCH(int, kind);
    QFETCH(QString, title);
    QFETCH(QString, nameLabel);
    QFETCH(QStringList, buttons);
    QString seenTitle, seenLook, seenName;
    QStringList seenButtons, seenTips;
    // The callback reads everything it checks while the dialog is up, then rejects it so the
    // blocking call below returns.
    mirvanel::test::AnswerNextModal([&](QWidget* w) {
      seenTitle = w->windowTitle();
      seenLook = LabelText(w, "lookInLabel");
      seenName = LabelText(w, "fileNameLabel");
      seenButtons = ButtonTexts(w);
      // A tool button that is not found adds no tooltip, which shortens seenTips and fails the
      // comparison at the end.
      for (const char* tool : {"toParentButton", "newFolderButton"})
        if (auto* b = w->findChild<QWidget*>(tool)) seenTips << b->toolTip();
      // Only the open row saves a picture of the dialog.
      if (kind == 0) mirvanel::test::SaveScreenPicture({w}, "file-dialog");
      static_cast<QDialog*>(w)->reject();
    });
    // As the program asks: Qt's own dialog, never the desktop's.
    QTemporaryDir folder;
    // Three files with Korean names give the dialog entries to list.
    for (const char* name : {"가을여행.jpg", "노래모음.mp3", "보고서.zip"}) {
      QFile file(folder.filePath(QString::fromUtf8(name)));
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write("data");
    }
    const QString home = folder.path();
    if (kind == 0) {
      // The upload command's dialog.
      QFileDialog::getOpenFileNames(nullptr, {}, home, {}, nullptr, QFileDialog::DontUseNativeDialog);
    } else if (kind == 1) {
      QFileDialog::getSaveFileName(nullptr, {}, home + "/a.txt", {}, nullptr, QFileDialog::DontUseNativeDialog);
    } else {
      std::string path = home.toStdString();
      // A rejected folder browser makes BrowseForFolder return false.
      QVERIFY(!mirvanel::BrowseForFolder(nullptr, title, {}, path, true, false, true));
    }
    QCOMPARE(seenTitle, title);
    // The look-in label is the same for all three kinds of dialog.
    QCOMPARE(seenLook, QString::fromUtf8("다음에서 찾기:"));
    QCOMPARE(seenName, nameLabel);
    QCOMPARE(seenButtons, buttons);
    QCOMPARE(seenTips, (QStringList{"부모 디렉터리", "새 폴더 만들기"}));
  }

  // The question Qt asks itself before a save dialog replaces a file says
  // "No" as the program's boxes do, and N answers it.
  void qtsOwnReplaceQuestion() {
    QTemporaryDir folder;
    const QString existing = folder.filePath("a.txt");
    QFile file(existing);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QStringList buttons;
    QString defaultButton;
    bool stillAsking = false;
    // The inner handler is set up inside the outer one, before accept, so it is waiting when
    // accepting an existing name raises Qt's replace question.
    mirvanel::test::AnswerNextModal([&](QWidget* w) {
      auto* dialog = qobject_cast<QFileDialog*>(w);
      QVERIFY(dialog);
      mirvanel::test::AnswerNextModal([&](QWidget* question) {
        auto* box = qobject_cast<QMessageBox*>(question);
        QVERIFY(box);
        for (QAbstractButton* b : box->buttons()) buttons << b->text();
        if (box->defaultButton()) defaultButton = box->defaultButton()->text();
        // N is the mnemonic of 아니오(&N), so the key answers no.
        QTest::keyClick(box, Qt::Key_N);
      });
      dialog->selectFile(existing);
      static_cast<QDialog*>(dialog)->accept();
      // After a no, the save dialog stays open for another name; rejecting it afterwards makes
      // getSaveFileName return an empty string.
      stillAsking = dialog->isVisible();  // No: the dialog waits for another name
      dialog->reject();
    });
    const QString chosen = QFileDialog::getSaveFileName(nullptr, {}, existing, {}, nullptr,
                                                        QFileDialog::DontUseNativeDialog);
    QVERIFY(chosen.isEmpty());
    QVERIFY(stillAsking);
    // Sorting makes the check independent of the order the box lays its buttons out in; by code
    // point 아니오 comes before 예.
    std::sort(buttons.begin(), buttons.end());
    QCOMPARE(buttons, (QStringList{"아니오(&N)", "예(&Y)"}));
    QCOMPARE(defaultButton, QString::fromUtf8("아니오(&N)"));
  }

  // The folder-name box of "카테고리(폴더) 만들기" (the program's own input
  // box) and Qt's input dialog of the plug-ins.
  void inputBoxes() {
    QStringList own, qt;
    mirvanel::test::AnswerNextModal([&](QWidget* w) {
      // Every push button under the program's own box counts, not only those in a
      // QDialogButtonBox.
      for (auto* b : w->findChildren<QPushButton*>()) own << b->text();
      static_cast<QDialog*>(w)->reject();
    });
    QString name;
    // Rejecting the box makes InputQueryEx return false.
    QVERIFY(!mirvanel::InputQueryEx(QString::fromUtf8("폴더이름"), QString::fromUtf8("새로 생성할 폴더이름을 입력해주세요."), name));
    QCOMPARE(own, (QStringList{"확인", "취소"}));
    mirvanel::test::AnswerNextModal([&](QWidget* w) {
      qt = ButtonTexts(w);
      static_cast<QDialog*>(w)->reject();
    });
    QInputDialog::getText(nullptr, QString::fromUtf8("자바스트립트 최대메모리 지정"), QString::fromUtf8("최대메모리는? (byte)"));
    QCOMPARE(qt, (QStringList{"확인", "취소"}));
  }

  // The media plug-in's prompts run in the program's application: Qt's
  // standard buttons and dialogs in Korean there too, and a title kept whole.
  void mediaPluginPrompts() {
    mirvanel::fennimo::QtPrompts prompts;
    QStringList buttons, saveButtons;
    QString title;
    mirvanel::test::AnswerNextModal([&](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      QVERIFY(box);
      for (QAbstractButton* b : box->buttons()) buttons << b->text();
      title = box->windowTitle();
      // Clicking Yes makes Confirm return true even though No is the default answer.
      box->button(QMessageBox::Yes)->click();
    });
    QVERIFY(prompts.Confirm(nullptr, QString::fromUtf8("동영상을 받을까요?"), mirvanel::DefaultAnswer::No));
    std::sort(buttons.begin(), buttons.end());
    QCOMPARE(buttons, (QStringList{"아니오(&N)", "예(&Y)"}));
    QCOMPARE(title, QString::fromUtf8("미르바넬(mirvanel)"));
    mirvanel::test::AnswerNextModal([&](QWidget* w) {
      QVERIFY(qobject_cast<QFileDialog*>(w));
      saveButtons = ButtonTexts(w);
      static_cast<QDialog*>(w)->reject();
    });
    // The rejected save dialog leaves ChooseSaveFile with an empty result.
    QVERIFY(prompts.ChooseSaveFile(nullptr, QDir::tempPath(), "a.wmv", "*.wmv").isEmpty());
    QCOMPARE(saveButtons, (QStringList{"저장(&S)", "취소"}));
  }

  void messageBoxes_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<QString>("press");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QString>("defaultButton");
    const int question = int(MessageBoxes::Kind::Question);
    const QStringList yesNo{"예(&Y)", "아니오(&N)"};
    QTest::newRow("question yes") << question << yesNo << "예(&Y)" << true << "아니오(&N)";
    QTest::newRow("question no") << question << yesNo << "아니오(&N)" << false << "아니오(&N)";
    // An empty press matches no button, so the box is rejected; the next row shows that closing
    // means no even when Yes is the default.
    QTest::newRow("question closed") << question << yesNo << "" << false << "아니오(&N)";
    QTest::newRow("question closed, default yes") << question << yesNo << "" << false << "예(&Y)";
    // For error and information boxes the default column is empty and is never checked.
    QTest::newRow("error") << int(MessageBoxes::Kind::Error) << QStringList{"확인"} << "확인" << false << "";
    QTest::newRow("information") << int(MessageBoxes::Kind::Information) << QStringList{"확인"} << "확인" << false
                                 << "";
  }

  void messageBoxes() {
    QFETCH(int, kind);
    QFETCH(QStringList, buttons);
    QFETCH(QString, press);
    QFETCH(bool, answer);
    QFETCH(QString, defaultButton);
    QStringList seen;
    QString title, seenDefault;
    int width = 0;
    mirvanel::test::AnswerNextModal([&](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      // Anything other than a message box is closed, which leaves seen empty and fails the button
      // comparison.
      if (!box) {
        w->close();
        return;
      }
      // Waiting until the box is exposed means its width is the final laid-out width.
      QVERIFY(QTest::qWaitForWindowExposed(box));  // laid out and sized
      for (QAbstractButton* b : box->buttons()) seen << b->text();
      title = box->windowTitle();
      width = box->width();
      if (box->defaultButton()) seenDefault = box->defaultButton()->text();
      // Only the "question no" row saves a picture.
      if (kind == int(MessageBoxes::Kind::Question) && press == "아니오(&N)")
        mirvanel::test::SaveScreenPicture({box}, "message-box", false);
      // The button whose text matches the row's press is clicked; with no match, reject below
      // closes the box.
      for (QAbstractButton* b : box->buttons())
        if (b->text() == press) {
          b->click();
          return;
        }
      box->reject();
    });
    const QString text = QString::fromUtf8("짧은 글");
    bool result = false;
    switch (MessageBoxes::Kind(kind)) {
      case MessageBoxes::Kind::Question:
        // The row's expected default text chooses which answer is passed in as the default.
        result = MessageBoxes::Question(nullptr, text,
                                        defaultButton == "예(&Y)" ? mirvanel::DefaultAnswer::Yes
                                                                  : mirvanel::DefaultAnswer::No);
        break;
      case MessageBoxes::Kind::Error: MessageBoxes::Error(nullptr, text); break;
      default: MessageBoxes::Information(nullptr, text); break;
    }
    QCOMPARE(result, answer);
    std::sort(seen.begin(), seen.end());
    std::sort(buttons.begin(), buttons.end());
    QCOMPARE(seen, buttons);
    QCOMPARE(title, QString::fromUtf8("미르바넬(mirvanel)"));
    if (kind == int(MessageBoxes::Kind::Question)) QCOMPARE(seenDefault, defaultButton);
    // Room for the whole title beside a title bar's icon and buttons, however short the text.
    const int titleWidth = QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(title);
    // The box must be at least 150 pixels wider than its title: a title 120 pixels wide, for
    // example, needs a box of at least 270.
    QVERIFY2(width >= titleWidth + 150, qPrintable(QString("%1 for a title of %2").arg(width).arg(titleWidth)));
  }
};

// QTEST_MAIN builds the application and runs the private slots in the order they are declared,
// once for each row of their _data slots.
QTEST_MAIN(KoreanDialogsTest)
#include "KoreanDialogsTest.moc"
