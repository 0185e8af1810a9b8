// The script manager window against temporary folders and the fake host: a
// run with its error mapped back into an included file, Stop, closing, the
// job's dialogs, the settings, and the script list.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBlock>
#include <QTreeWidget>
#include <QtTest>

#include <Qsci/qsciscintilla.h>

#include <filesystem>

#include "Tframeedit.h"
#include "plugin/javascript/core/TJSLibrary.h"
#include "plugin/javascript/window/Tfrmlistview.h"
#include "plugin/javascript/window/Tfrmmain.h"
#include "plugin/javascript/window/Tfrmselect.h"
#include "tests/media/ModalAnswer.h"
#include "tests/scriptwin/ScriptWinSupport.h"
#include "tests/support/QuestionKeys.h"
#include "tests/support/WidgetArtifacts.h"

using namespace mirvanel;
using mirvanel::test::ModalQueue;
using mirvanel::test::ScriptWindow;

namespace {

// The colours the output pane is expected to give its lines, compared with Lines(): green for the
// error's location lines and red for the final failure line.
const QColor kGreen(0, 0x80, 0);
const QColor kRed(255, 0, 0);

// Compares with '&' mnemonic marks removed, so "확인" also matches "&확인". Returns null when no
// button matches.
QPushButton* Button(QWidget* w, const char* text) {
  for (auto* b : w->findChildren<QPushButton*>())
    if (b->text().remove('&') == QString::fromUtf8(text)) return b;
  return nullptr;
}

QString BoxText(QWidget* w) {
  // Gives empty text for anything that is not a QMessageBox, so the wrong kind of dialog shows up
  // as a text mismatch.
  auto* box = qobject_cast<QMessageBox*>(w);
  return box ? box->text() : QString();
}

void Press(QWidget* w, QMessageBox::StandardButton which) {
  auto* box = qobject_cast<QMessageBox*>(w);
  // A failed QVERIFY returns from this helper only, not from the test that called it.
  QVERIFY(box);
  box->button(which)->click();
}

// Accepts a non-native file dialog with a name typed into it.
void Choose(QWidget* w, const QString& name) {
  auto* dialog = qobject_cast<QFileDialog*>(w);
  QVERIFY(dialog);
  // fileNameEdit is the object name of the name box in Qt's own, non-native file dialog.
  auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
  QVERIFY(edit);
  edit->setText(name);
  // The accept is queued, so it runs after the handler and ModalQueue's timer callback have
  // returned.
  QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
}

// A right click in the editor at a 0-based line and column, as the window
// system delivers it: the button press, then the context-menu event.
void RightClick(Tframeedit* frame, int line, int column) {
  QsciScintilla* e = frame->SynEdit1();
  const long pos = e->positionFromLineIndex(line, column);
  // Scintilla gives the character's point in viewport coordinates. Moving 2 pixels down puts the
  // click inside the line instead of on its top edge.
  const QPoint p(int(e->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, pos)),
                 int(e->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, pos)) + 2);
  // The press comes first so it can move the caret before the context-menu event builds the menu,
  // which depends on the caret's line. The release follows, as a real click would.
  QTest::mousePress(e->viewport(), Qt::RightButton, {}, p);
  QContextMenuEvent menu(QContextMenuEvent::Mouse, p, e->viewport()->mapToGlobal(p));
  QApplication::sendEvent(e->viewport(), &menu);
  QTest::mouseRelease(e->viewport(), Qt::RightButton, {}, p);
}

QAction* MenuItem(QMenu* menu, const QString& text) {
  for (QAction* a : menu->actions())
    if (a->text() == text) return a;
  return nullptr;
}

// The open pop-up menu's item path, e.g. {"북마크 하기", "북마크 3"}.
QAction* PopupItem(const QStringList& path) {
  // Starts at the active popup and steps into each item's submenu. A missing menu or item at any
  // step gives null.
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  QAction* item = nullptr;
  for (const QString& text : path) {
    if (!menu) return nullptr;
    item = MenuItem(menu, text);
    if (!item) return nullptr;
    menu = item->menu();
  }
  return item;
}

}  // namespace

class ScriptWinTest : public QObject {
  Q_OBJECT

private slots:
  void initTestCase() { QVERIFY(TJSLibrary::Init()); }
  void cleanupTestCase() { TJSLibrary::ShutDown(); }

  void errorInAnIncludedFileIsShownWhereItIs() {
    ScriptWindow w;
    std::string lib = w.user + "/lib.js";
    test::WriteFile(lib, "var a = 1;\nvar b = 2;\nthrow new Error('세번째 줄');\n");
    std::string main = w.user + "/main.js";
    test::WriteFile(main, "// main\n/*include \"lib.js\"*/\nplug_zentrava = { init: function(b) { return true; } };\n");
    auto& frm = w.Open();
    QVERIFY(frm.OpenFile(main));
    QVERIFY(w.Run(test::ReadFile(main)));

    auto lines = w.Lines();
    // The output must contain this exact line: lib's full path followed by ",1,3".
    QString range = QString::fromStdString(lib + ",1,3");
    QString where = QString::fromUtf8("lib.js, 3 라인, ");
    auto at = std::find_if(lines.begin(), lines.end(), [&](auto& l) { return l.first == range; });
    QVERIFY2(at != lines.end(), qPrintable(w.Texts().join('\n')));
    QCOMPARE(at->second, kGreen);
    // The line giving the error's file and line must come right after that range line.
    QVERIFY(++at != lines.end());
    QVERIFY2(at->first.startsWith(where) && at->first.contains(QString::fromUtf8("세번째 줄")), qPrintable(at->first));
    QCOMPARE(at->second, kGreen);
    QCOMPARE(lines.back().first, QString::fromUtf8("스크립트 코드 실행 실패"));
    QCOMPARE(lines.back().second, kRed);

    // The included file in a tab of its own, marked, with the caret there.
    QCOMPARE(frm.TabCount(), 2);
    // The run opened lib.js in a second tab and made it current. main.js stays in tab 0, and its
    // ErrorLine of -1 means it has no mark.
    Tframeedit* frame = frm.CurrentFrame();
    QCOMPARE(frame->FileName().toStdString(), lib);
    QCOMPARE(frame->ErrorLine(), 3);
    QCOMPARE(frame->CaretLine(), 3);
    QCOMPARE(frm.Frame(0)->FileName().toStdString(), main);
    QCOMPARE(frm.Frame(0)->ErrorLine(), -1);
    test::SaveWindowPicture(&frm, "scriptwin-include-error");

    // A click on the error line's gutter clears the mark.
    QVERIFY(frame->ErrorMarkShown(3));
    QTest::mouseClick(frame->SynEdit1()->viewport(), Qt::LeftButton, {}, frame->GutterPoint(3));
    QCOMPARE(frame->ErrorLine(), -1);
    QVERIFY(!frame->ErrorMarkShown(3));
  }

  void stopEndsAnEndlessLoopAndClosingWaitsForIt() {
    ScriptWindow w;
    auto& frm = w.Open();
    // The loop is inside init, so the job is still running when Stop and close are tried.
    w.Frame()->SynEdit1()->setText("plug_zentrava = { init: function(b) { while (true) {} } };");
    frm.Run();
    QVERIFY(frm.Running());
    // Waits for the run's first output line before trying to close.
    QTRY_VERIFY(w.Texts().contains(QString::fromUtf8("실행중...")));

    QString refused;
    // The refusal box is answered through AnswerNextModal, and QTRY_COMPARE keeps pumping events
    // until its text is captured.
    test::AnswerNextModal([&](QWidget* box) {
      refused = BoxText(box);
      box->close();
    });
    QVERIFY(!frm.close());
    QTRY_COMPARE(refused, QString::fromUtf8("스트립트가 실행중입니다.. 먼저 중지하여 주세요."));
    // After 50 ms more of events, the window must still be shown and the job still running.
    QTest::qWait(50);
    QVERIFY(frm.isVisible());
    QVERIFY(frm.Running());

    // Clears the modified mark so that closing after Stop asks no unsaved-changes question.
    w.Frame()->SetModified(false);
    QElapsedTimer clock;
    // The 1 s budget is measured from before Stop until after close returns.
    clock.start();
    frm.Stop();
    QTRY_VERIFY_WITH_TIMEOUT(!frm.Running(), 1000);
    QVERIFY(frm.close());
    QVERIFY(clock.elapsed() < 1000);
    QStringList texts = w.Texts();
    QVERIFY(texts.contains(QString::fromUtf8("중지를 시도합니다.. 잠시만 기다려주세요.")));
    QCOMPARE(texts.last(), QString::fromUtf8("중지 하였습니다."));
  }

  void theJobsDialogsAreAnsweredByTheWindow() {
    ScriptWindow w;
    // showalert 1 makes each run show the warning first.
    w.host.SetSetting("plug_zentrava", "showalert", "1");
    std::string dir = w.dir.path() + "/files";
    std::filesystem::create_directories(dir + "/sub");
    test::WriteFile(dir + "/a.txt", "a");
    auto& frm = w.Open();
    std::string script =
        "plug_zentrava = { init: function(b) {\n"
        "  document.writeln('지워질 줄'); document.open();\n"
        "  window.alert('경고', 1);\n"
        "  document.writeln('prompt=' + window.prompt('질문', '기본'));\n"
        "  document.writeln('confirm=' + window.confirm('맞나요?'));\n"
        "  document.writeln('select=' + window.select('고르기', '하나', ['가', '나', '다'], 1));\n"
        "  document.writeln('open=' + myutil.opendialog('열기', '" + dir + "', '', '글|*.txt;*.js|모두|*.*', false));\n"
        "  document.writeln('save=' + myutil.savedialog('저장', '" + dir + "', 'new.txt', '글|*.txt', true));\n"
        "  document.writeln('dir=' + myutil.selectdirectory('폴더', '" + dir + "', false, false, false));\n"
        "  var l = window.newlistview(); l.headeradd('이름', 120);\n"
        "  l.add('가', 'a1', 'a2', true); l.add('나', 'b1', 'b2', false);\n"
        "  document.writeln('list=' + l.show('목록', '고르세요') + l.checked(0) + l.checked(1));\n"
        "  window.status = '상태글'; document.writeln('status=' + window.status);\n"
        "  return true; } };\n";

    ModalQueue modals;
    // The run warning: Cancel runs nothing.
    modals.Add([](QWidget* d) { Button(d, "취소")->click(); });
    w.Frame()->SynEdit1()->setText(QString::fromStdString(script));
    frm.Run();
    QTRY_VERIFY(modals.Done());
    QVERIFY(!frm.Running());

    QString alertText, selectTitle, listText;
    QStringList filters;
    int selectWidth = 0;
    QSize listSize;
    // The handlers are queued in the order the script opens its dialogs: run warning, alert,
    // prompt, confirm, select, open, save, folder, then the list view.
    modals.Add([](QWidget* d) {
      // Unchecking CheckBox1 turns the warning off; the check at the end of the test reads it back
      // as showalert 0.
      d->findChild<QCheckBox*>("CheckBox1")->setChecked(false);
      Button(d, "확인")->click();
    });
    modals.Add([&](QWidget* d) {
      alertText = BoxText(d);
      QCOMPARE(qobject_cast<QMessageBox*>(d)->icon(), QMessageBox::Warning);
      Press(d, QMessageBox::Ok);
    });
    modals.Add([](QWidget* d) {
      auto* input = qobject_cast<QInputDialog*>(d);
      QVERIFY(input);
      QCOMPARE(input->windowTitle(), QString::fromUtf8("입력"));
      QCOMPARE(input->textValue(), QString::fromUtf8("기본"));
      input->setTextValue(QString::fromUtf8("답"));
      input->accept();
    });
    // No in confirm gives 7, checked below as confirm=7.
    modals.Add([](QWidget* d) { Press(d, QMessageBox::No); });
    modals.Add([&](QWidget* d) {
      selectTitle = d->windowTitle();
      selectWidth = d->width();
      auto* combo = d->findChild<QComboBox*>("ComboBox1");
      // The script's last argument, 1, preselects the second entry; choosing index 2 gives
      // select=2.
      QCOMPARE(combo->currentIndex(), 1);
      combo->setCurrentIndex(2);
      Button(d, "확인")->click();
    });
    modals.Add([&](QWidget* d) {
      filters = qobject_cast<QFileDialog*>(d)->nameFilters();
      Choose(d, "a.txt");
    });
    modals.Add([&](QWidget* d) { Choose(d, "new.txt"); });
    // The folder dialog takes the full path typed into its name box.
    modals.Add([&](QWidget* d) { Choose(d, QString::fromStdString(dir + "/sub")); });
    modals.Add([&](QWidget* d) {
      listText = d->findChild<QLabel*>("Panel1")->text();
      listSize = d->size();
      // After SetAll(2), list=truefalsetrue means show returned true, item 0 reads unchecked and
      // item 1 reads checked, the reverse of how the script added them.
      static_cast<zentrava::Tfrmlistview*>(d)->SetAll(2);
      Button(d, "확인")->click();
    });

    // Every queued handler must have been used up by the time the script ends.
    QVERIFY(w.Run(script));
    QVERIFY(modals.Done());
    QCOMPARE(alertText, QString::fromUtf8("경고"));
    QCOMPARE(selectTitle, QString::fromUtf8("고르기"));
    QCOMPARE(selectWidth, 300);
    QCOMPARE(filters, QStringList({QString::fromUtf8("글 (*.txt *.js)"), QString::fromUtf8("모두 (*.*)")}));
    QCOMPARE(listText, QString::fromUtf8("고르세요"));
    QCOMPARE(listSize, QSize(400, 300));
    QStringList texts = w.Texts();
    for (const QString& expected :
         {QString::fromUtf8("prompt=답"), QString("confirm=7"), QString("select=2"),
          QString::fromStdString("open=" + dir + "/a.txt"), QString::fromStdString("save=" + dir + "/new.txt"),
          QString::fromStdString("dir=" + dir + "/sub"), QString("list=truefalsetrue"),
          QString::fromUtf8("status=상태글")})
      QVERIFY2(texts.contains(expected), qPrintable(expected + "\n---\n" + texts.join('\n')));
    // window.status is shown in the Panel0 label.
    QCOMPARE(frm.findChild<QLabel*>("Panel0")->text(), QString::fromUtf8("상태글"));
    // document.open cleared what came before it.
    QCOMPARE(texts.first(), QString::fromUtf8("prompt=답"));
    // The run warning's check box was cleared: it is off from now on.
    frm.close();
    // The setting is read only after frm is destroyed, because the test expects destroying the
    // window to write it.
    w.frm.reset();
    QCOMPARE(w.host.Setting("plug_zentrava", "showalert"), 0);
  }

  void settingsRoundTrip() {
    {
      ScriptWindow w;
      w.host.SetSetting("plug_zentrava", "listviewheight", "10");
      w.host.SetSetting("plug_zentrava", "jsmaxmemory", "1000");
      w.host.SetSetting("plug_zentrava", "frmmainleft", "20");
      w.host.SetSetting("plug_zentrava", "frmmaintop", "30");
      w.host.SetSetting("plug_zentrava", "frmmainwidth", "800");
      w.host.SetSetting("plug_zentrava", "frmmainheight", "600");
      w.host.SetSetting("plug_zentrava", "memo1display", "1");
      w.host.SetSetting("plug_zentrava", "syneditwidth", "5");
      auto& frm = w.Open();
      // Stored values of 1000 for the memory limit and 10 for the list height are expected to come
      // back as 40000 and 30, while the stored 800×600 size is kept.
      QCOMPARE(frm.MemoryLimit(), 40000);
      QCOMPARE(frm.geometry().size(), QSize(800, 600));
      QCOMPARE(frm.findChild<QTreeWidget*>("ListView1")->height(), 30);
      QCOMPARE(frm.findChild<QPlainTextEdit*>("memo1")->height(), 30);
      QVERIFY(frm.close());
      w.frm.reset();
      // Destroying the window writes the settings back. The adjusted values are stored (30,
      // 40000), not the ones read in, and frmmainmax is 0 because the window was not maximised.
      QCOMPARE(w.host.Setting("plug_zentrava", "listviewheight"), 30);
      QCOMPARE(w.host.Setting("plug_zentrava", "jsmaxmemory"), 40000);
      QCOMPARE(w.host.Setting("plug_zentrava", "syneditwidth"), 30);
      QCOMPARE(w.host.Setting("plug_zentrava", "frmmainwidth"), 800);
      QCOMPARE(w.host.Setting("plug_zentrava", "frmmainheight"), 600);
      QCOMPARE(w.host.Setting("plug_zentrava", "frmmainmax"), 0);
      QCOMPARE(w.host.Setting("plug_zentrava", "memo1display"), 1);
    }
    {
      // Maximised: the normal geometry stays as it was stored.
      ScriptWindow w;
      w.host.SetSetting("plug_zentrava", "frmmainmax", "1");
      w.host.SetSetting("plug_zentrava", "frmmainwidth", "640");
      auto& frm = w.Open();
      QVERIFY(frm.isMaximized());
      QVERIFY(frm.close());
      w.frm.reset();
      QCOMPARE(w.host.Setting("plug_zentrava", "frmmainmax"), 1);
      QCOMPARE(w.host.Setting("plug_zentrava", "frmmainwidth"), 640);
      // The width key never appears among the host's writes, so the stored 640 stays as it was.
      QVERIFY(std::find(w.host.written.begin(), w.host.written.end(), "plug_zentrava_frmmainwidth") ==
              w.host.written.end());
    }
  }

  void listReadsScriptsWithoutHarmOrStall() {
    ScriptWindow w;
    std::string victim = w.dir.path() + "/victim.txt";
    test::WriteFile(victim, "keep");
    auto info = [](const char* name, const char* description) {
      return std::string("plug_zentrava = { name: '") + name + "', description: '" + description + "' };\n";
    };
    test::WriteFile(w.shipped + "/good.js", info("배포본", "가려짐"));
    test::WriteFile(w.shipped + "/shipped.js", info("배포", "설명"));
    test::WriteFile(w.user + "/good.js", info("내것", "내 설명"));
    test::WriteFile(w.user + "/broken.js", "plug_zentrava = { name: 'x' ");
    // The top-level loop runs into the reading limit before plug_zentrava is set, so its row shows
    // the unknown text.
    test::WriteFile(w.user + "/loop.js", "while (true) {}\n" + info("루프", "루프"));
    // The top-level deletefile does nothing while the list is read, so victim keeps its text and
    // the row still gets its name and description.
    test::WriteFile(w.user + "/del.js", "myutil.deletefile('" + victim + "');\n" + info("지우기", "지우기"));
    test::WriteFile(w.user + "/.hidden.js", info("숨김", "숨김"));
    // .hidden.js and the folder named folder.js give no row. good.js is in both folders and only
    // the user's copy is listed, which leaves five rows.
    std::filesystem::create_directories(w.user + "/folder.js");

    // The GUI keeps running while a script loops at its top level.
    QElapsedTimer clock;
    qint64 last = 0, worst = 0;
    QTimer beat;
    beat.setInterval(50);
    // The beat fires every 50 ms and worst keeps the longest gap between beats, so a value under
    // 200 ms shows that events kept flowing while Open waited.
    QObject::connect(&beat, &QTimer::timeout, [&] {
      worst = std::max(worst, clock.elapsed() - last);
      last = clock.elapsed();
    });
    clock.start();
    beat.start();
    auto& frm = w.Open();
    beat.stop();
    QVERIFY2(worst < 200, qPrintable(QString::number(worst)));
    QVERIFY(clock.elapsed() >= 1900);  // the loop ran into its limit

    auto* list = frm.findChild<QTreeWidget*>("ListView1");
    std::map<QString, QStringList> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
      auto* item = list->topLevelItem(i);
      // Column 0 is the file name, 1 the name and 2 the description, and the item's UserRole data
      // holds the full path.
      rows[item->text(0)] = {item->text(1), item->text(2), item->data(0, Qt::UserRole).toString()};
    }
    QString unknown = QString::fromUtf8("정보를 확인할 수 없습니다.");
    QCOMPARE(rows.size(), std::size_t(5));
    QCOMPARE(rows["good.js"], QStringList({QString::fromUtf8("내것"), QString::fromUtf8("내 설명"),
                                           QString::fromStdString(w.user + "/good.js")}));
    // shipped.js exists only in the shipped folder, and only its name and description are checked.
    QCOMPARE(rows["shipped.js"].mid(0, 2), QStringList({QString::fromUtf8("배포"), QString::fromUtf8("설명")}));
    QCOMPARE(rows["broken.js"].mid(0, 2), QStringList({unknown, unknown}));
    QCOMPARE(rows["loop.js"].mid(0, 2), QStringList({unknown, unknown}));
    QCOMPARE(rows["del.js"].mid(0, 2), QStringList({QString::fromUtf8("지우기"), QString::fromUtf8("지우기")}));
    QCOMPARE(test::ReadFile(victim), std::string("keep"));

    // Delete asks, then removes the file and its row.
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      list->topLevelItem(i)->setSelected(list->topLevelItem(i)->text(0) == "del.js");
    ModalQueue modals;
    QString question;
    modals.Add([&](QWidget* d) {
      question = BoxText(d);
      Press(d, QMessageBox::Yes);
    });
    // The Yes answer deletes del.js from disk and removes its row, leaving four rows.
    frm.DeleteSelected();
    QCOMPARE(question, QString::fromUtf8("정말 삭제 하시겠습니까?"));
    QVERIFY(!std::filesystem::exists(w.user + "/del.js"));
    QCOMPARE(list->topLevelItemCount(), 4);
  }

  void filesTabsAndSaving() {
    ScriptWindow w;
    // A.js and a.js are two distinct files on a case-sensitive file system.
    std::string upper = w.user + "/A.js", lower = w.user + "/a.js";
    test::WriteFile(upper, "var upper;");
    test::WriteFile(lower, "var lower;");
    auto& frm = w.Open();
    auto* tabs = frm.findChild<QTabWidget*>("PageControl1");

    // Paths match exactly: two files that differ in case are two tabs.
    QVERIFY(frm.ShowFileInTab(upper));
    QVERIFY(frm.ShowFileInTab(lower));
    // Three tabs: the window's starting tab plus the two files.
    QCOMPARE(frm.TabCount(), 3);
    // Showing a file that is already open switches to its tab instead of adding another.
    frm.ShowFileInTab(upper);
    QCOMPARE(tabs->currentIndex(), 1);
    QCOMPARE(tabs->tabText(1), QString("A.js"));

    // Saving writes the file whole and clears the mark.
    w.Frame()->SynEdit1()->setText(QString::fromUtf8("var 한글;"));
    // The trailing * marks unsaved edits in the tab's title.
    QCOMPARE(tabs->tabText(1), QString("A.js*"));
    QVERIFY(frm.Save());
    // The Korean text is written out as the same UTF-8 bytes as the source literal.
    QCOMPARE(test::ReadFile(upper), std::string("var 한글;"));
    QCOMPARE(tabs->tabText(1), QString("A.js"));
    QCOMPARE(frm.findChild<QLabel*>("Panel1")->text(), QString::fromUtf8("저장했습니다."));

    // A save that fails says so and keeps the old file and the mark.
    std::string folder = w.dir.path() + "/gone";
    std::filesystem::create_directories(folder);
    std::string doomed = folder + "/b.js";
    test::WriteFile(doomed, "old");
    QVERIFY(frm.ShowFileInTab(doomed));
    // The folder is renamed away and a plain file is put at its path, so writing folder/b.js fails
    // while the old content stays in folder2/b.js.
    std::filesystem::rename(folder, folder + "2");
    test::WriteFile(folder, "now a file");
    w.Frame()->SynEdit1()->setText("new");
    QString error;
    test::AnswerNextModal([&](QWidget* box) {
      error = BoxText(box);
      box->close();
    });
    QVERIFY(!frm.Save());
    // The error text begins with the path of the file that could not be written.
    QVERIFY2(error.startsWith(QString::fromStdString(doomed)), qPrintable(error));
    QVERIFY(w.Frame()->IsModified());
    QCOMPARE(test::ReadFile(folder + "2/b.js"), std::string("old"));

    // Closing the only tab does nothing; a modified tab asks first.
    ModalQueue modals;
    // No to the changed-tab question keeps the tab, so four remain: the starting tab, A.js, a.js
    // and b.js.
    modals.Add([](QWidget* d) { Press(d, QMessageBox::No); });
    frm.CloseTab();
    QTRY_VERIFY(modals.Done());
    QCOMPARE(frm.TabCount(), 4);
    w.Frame()->SetModified(false);
    while (frm.TabCount() > 1) frm.CloseTab();
    frm.CloseTab();
    QCOMPARE(frm.TabCount(), 1);

    // Closing the window with a modified tab asks; No keeps it open.
    w.Frame()->SynEdit1()->setText("changed");
    QString question;
    // Two handlers: No for the first close, which keeps the window, and Yes for the second.
    modals.Add([&](QWidget* d) {
      question = BoxText(d);
      Press(d, QMessageBox::No);
    });
    modals.Add([](QWidget* d) { Press(d, QMessageBox::Yes); });
    frm.close();
    QTRY_COMPARE(question, QString::fromUtf8("내용이 변경된 것이 있습니다. 그냥 종료 하시겠습니까?"));
    QTest::qWait(50);
    QVERIFY(frm.isVisible());
    frm.close();
    QTRY_VERIFY(!frm.isVisible());
  }

  // The manager's questions and a script's confirm through the real box:
  // "예(&Y)" is the default, and Y, N and Enter answer as a user presses them.
  void questionsAnswerToTheirKeys_data() {
    QTest::addColumn<QString>("site");
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<bool>("yes");
    // Y and N are the buttons' mnemonics, Enter presses the default 예 button and Escape answers
    // no.
    const QKeySequence y(Qt::Key_Y), n(Qt::Key_N), enter(Qt::Key_Return), escape(Qt::Key_Escape);
    QTest::newRow("delete, n") << "delete" << n << false;
    QTest::newRow("delete, enter") << "delete" << enter << true;
    QTest::newRow("close a changed tab, n") << "close tab" << n << false;
    QTest::newRow("close a changed tab, y") << "close tab" << y << true;
    QTest::newRow("open over a changed tab, escape") << "open" << escape << false;
    QTest::newRow("open over a changed tab, enter") << "open" << enter << true;
    QTest::newRow("close with changes, n") << "close" << n << false;
    QTest::newRow("close with changes, y") << "close" << y << true;
    QTest::newRow("script confirm, n") << "confirm" << n << false;
    QTest::newRow("script confirm, enter") << "confirm" << enter << true;
  }

  void questionsAnswerToTheirKeys() {
    QFETCH(QString, site);
    QFETCH(QKeySequence, keys);
    QFETCH(bool, yes);
    ScriptWindow w;
    const std::string doomed = w.user + "/del.js", other = w.user + "/other.js";
    test::WriteFile(doomed, "var doomed;");
    test::WriteFile(other, "var other;");
    auto& frm = w.Open();
    const QString changed = QString::fromUtf8("현재 내용이 변경되었습니다. 그냥 무시 하시겠습니까?");
    // AnswerNextQuestion presses keys in the next question box and records its text, buttons,
    // default button and focus.
    std::shared_ptr<test::SeenQuestion> seen = test::AnswerNextQuestion(keys);
    QString question;
    std::function<bool()> answeredYes;
    if (site == "delete") {
      auto* list = frm.findChild<QTreeWidget*>("ListView1");
      for (int i = 0; i < list->topLevelItemCount(); ++i)
        list->topLevelItem(i)->setSelected(list->topLevelItem(i)->text(0) == "del.js");
      frm.DeleteSelected();
      question = QString::fromUtf8("정말 삭제 하시겠습니까?");
      // Yes deletes the selected file.
      answeredYes = [&] { return !std::filesystem::exists(doomed); };
    } else if (site == "close tab") {
      QVERIFY(frm.ShowFileInTab(other));
      w.Frame()->SynEdit1()->setText("changed");
      frm.CloseTab();
      question = changed;
      // Yes closes the changed tab, leaving only the starting one.
      answeredYes = [&] { return frm.TabCount() == 1; };
    } else if (site == "open") {
      w.Frame()->SynEdit1()->setText("changed");
      frm.OpenFile(other);
      question = changed;
      // Yes drops the edits and loads other.js into the current tab.
      answeredYes = [&] { return w.Frame()->SynEdit1()->text() == "var other;"; };
    } else if (site == "close") {
      w.Frame()->SynEdit1()->setText("changed");
      frm.close();
      question = QString::fromUtf8("내용이 변경된 것이 있습니다. 그냥 종료 하시겠습니까?");
      answeredYes = [&] { return !frm.isVisible(); };
    } else {
      QVERIFY(w.Run("plug_zentrava = { init: function(b) {\n"
                    "  document.writeln('confirm=' + window.confirm('맞나요?')); return true; } };\n"));
      question = QString::fromUtf8("맞나요?");
      // confirm gives 6 for yes and 7 for no.
      answeredYes = [&] { return w.Texts().contains("confirm=6"); };
    }
    QTRY_VERIFY(seen->closed);
    QCOMPARE(seen->text, question);
    QCOMPARE(seen->buttons, (QStringList{"예(&Y)", "아니오(&N)"}));
    QCOMPARE(seen->defaultButton, QString::fromUtf8("예(&Y)"));
    // Focus is on the default button, so Enter answers yes.
    QCOMPARE(seen->focused, seen->defaultButton);
    QCOMPARE(answeredYes(), yes);
    if (site == "confirm") QVERIFY(w.Texts().contains(yes ? "confirm=6" : "confirm=7"));
  }

  void editorMenuActsWhereTheRightClickLands() {
    ScriptWindow w;
    test::WriteFile(w.user + "/lib.js", "var a = 1;\n");
    std::string main = w.user + "/main.js";
    test::WriteFile(main,
                    "// main\n/*include \"lib.js\"*/\nvar x = 1;\nvar y = 2;\n\nplug_zentrava = {\n  name : '예제',\n"
                    "  description : '포함 파일을 씁니다.',\n  init: function (jsblog) {\n    document.writeln(a);\n  },\n};\n");
    auto& frm = w.Open();
    frm.setWindowTitle(QString::fromUtf8("자바스크립트 플러그인 (1.1.0.0)"));  // as the plug-in's command shows it
    QVERIFY(frm.OpenFile(main));
    Tframeedit* frame = frm.CurrentFrame();
    // Puts the caret somewhere else first, so the move made by the right click can be seen.
    frame->SetCaret(4, 1);
    auto* insertPanel = frm.findChild<QLabel*>("Panel4");
    QVERIFY(insertPanel);
    // Panel4 reads 삽입 while the editor is in insert mode.
    QTRY_COMPARE(insertPanel->text(), QString::fromUtf8("삽입"));

    // On the include line: the caret moves there and the window's editor menu
    // opens (not the editor component's own), offering that file.
    RightClick(frame, 1, 5);
    QCOMPARE(frame->CaretLine(), 2);
    QTRY_VERIFY(frm.EditorMenu()->isVisible());
    QCOMPARE(QApplication::activePopupWidget(), frm.EditorMenu());
    QStringList texts;
    for (QAction* a : frm.EditorMenu()->actions())
      if (!a->isSeparator()) texts << a->text();
    QCOMPARE(texts, (QStringList{"실행 취소", "다시 실행", "찾기", "다음 찾기", "바꾸기", "북마크 하기", "북마크로 가기",
                                 "lib.js 파일열기"}));
    QAction* open = PopupItem({"lib.js 파일열기"});
    QVERIFY(open && open->isEnabled());
    // The go-to-bookmark submenu offers ten bookmark slots.
    QCOMPARE(PopupItem({"북마크로 가기"})->menu()->actions().size(), 10);
    test::SaveScreenPicture({&frm, frm.EditorMenu()}, "scripts-menu");
    // The popup is hidden before its action is triggered, as happens when a user picks an item.
    frm.EditorMenu()->hide();
    open->trigger();
    QCOMPARE(frm.TabCount(), 2);
    QCOMPARE(frm.CurrentFrame()->FileName().toStdString(), w.user + "/lib.js");

    // Elsewhere the item is there but off, with its own caption.
    frm.findChild<QTabWidget*>("PageControl1")->setCurrentIndex(0);
    frame = frm.CurrentFrame();
    RightClick(frame, 2, 2);
    QTRY_VERIFY(frm.EditorMenu()->isVisible());
    QCOMPARE(frame->CaretLine(), 3);
    // Away from an include line, the item keeps its place in the menu with a different caption and
    // is disabled.
    QAction* off = PopupItem({"현재 커서의 파일열기"});
    QVERIFY(off && !off->isEnabled());

    // Bookmark 3 set on line 3 through the menu, then gone to from line 1.
    QAction* set = PopupItem({"북마크 하기", "북마크 3"});
    QVERIFY(set);
    frm.EditorMenu()->hide();
    set->trigger();
    QCOMPARE(frame->BookmarkLine(3), 3);
    RightClick(frame, 0, 0);
    QTRY_VERIFY(frm.EditorMenu()->isVisible());
    QCOMPARE(frame->CaretLine(), 1);
    QAction* go = PopupItem({"북마크로 가기", "북마크 3"});
    QVERIFY(go);
    frm.EditorMenu()->hide();
    go->trigger();
    QCOMPARE(frame->CaretLine(), 3);
    // Going to the bookmark restores the column as well: the click at 0-based column 2 gives
    // column 3.
    QCOMPARE(frame->CaretColumn(), 3);

    // The status words.
    frame->SynEdit1()->insert("x");
    // Panel3 reads 수정됨 once the text has been changed.
    QTRY_COMPARE(frm.findChild<QLabel*>("Panel3")->text(), QString::fromUtf8("수정됨"));
    frame->SynEdit1()->setOverwriteMode(true);
    QTRY_COMPARE(insertPanel->text(), QString::fromUtf8("겹쳐쓰기"));
  }

  void outputPaneKeepsTheLastLines() {
    ScriptWindow w;
    auto& frm = w.Open();
    const int extra = 5;
    // Adds kMaxOutputLines + 5 lines, numbered from 0, with the colour index going 0, 1, 2.
    for (int i = 0; i < zentrava::Tfrmmain::kMaxOutputLines + extra; ++i) frm.AddLine(i % 3, QString::number(i));
    auto* memo = frm.findChild<QPlainTextEdit*>("memo1");
    QCOMPARE(memo->document()->blockCount(), zentrava::Tfrmmain::kMaxOutputLines);
    // The five oldest lines, 0 to 4, were dropped, so the first block reads 5.
    QCOMPARE(memo->document()->firstBlock().text(), QString::number(extra));
  }

  void temporaryFolderIsEmptiedOnlyWhenItIsOurs_data() {
    QTest::addColumn<bool>("linkedFolder");
    QTest::newRow("made here") << false;
    QTest::newRow("a link to another folder") << true;
  }
  void temporaryFolderIsEmptiedOnlyWhenItIsOurs() {
    QFETCH(bool, linkedFolder);
    ScriptWindow w;
    std::string outside = w.dir.path() + "/outside";
    std::filesystem::create_directories(outside);
    test::WriteFile(outside + "/precious.txt", "keep");
    if (linkedFolder) {
      // The temp path itself becomes a link to outside, so the folder the window uses is not one
      // it made.
      std::filesystem::create_directories(std::filesystem::path(w.temp).parent_path());
      std::filesystem::create_directory_symlink(outside, w.temp);
    }
    w.Open();
    std::string tmp = linkedFolder ? outside : w.temp;
    test::WriteFile(tmp + "/fetched.jpg", "x");
    // Inside the window's own temp folder, this link points to a file outside it.
    if (!linkedFolder) std::filesystem::create_symlink(outside + "/precious.txt", tmp + "/link");
    // Destroying the window empties the temp folder.
    w.frm.reset();
    // fetched.jpg survives only when the temp folder was a link. In the window's own folder the
    // link is removed while precious.txt stays.
    QCOMPARE(std::filesystem::exists(tmp + "/fetched.jpg"), linkedFolder);
    QVERIFY(!std::filesystem::exists(w.temp + "/link"));
    QCOMPARE(test::ReadFile(outside + "/precious.txt"), std::string("keep"));
  }

  void filterConversion_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("expected");
    // Each "text|patterns" pair becomes "text (patterns)", with ';' between patterns turned into
    // spaces and pairs joined by ";;". For example, 그림|*.jpg;*.png gives 그림 (*.jpg *.png), and an
    // empty filter stays empty.
    QTest::newRow("one pair") << "자바스크립트 파일(*.js)|*.js" << "자바스크립트 파일(*.js) (*.js)";
    QTest::newRow("patterns") << "그림|*.jpg;*.png|모두|*.*" << "그림 (*.jpg *.png);;모두 (*.*)";
    QTest::newRow("empty") << "" << "";
  }
  void filterConversion() {
    QFETCH(QString, filter);
    QFETCH(QString, expected);
    QCOMPARE(zentrava::QtFilter(filter.toStdString()), expected);
  }
};

QTEST_MAIN(ScriptWinTest)
#include "ScriptWinTest.moc"
