// The editor frame: completion, parameter hints, the error mark and gutter
// clicks, bookmarks, right click, and lines with Korean text.
#include "EditorTestSupport.h"
#include "ScriptProposals.h"
#include "Tframeedit.h"
#include "platform/TextCodec.h"
#include "tests/support/WidgetArtifacts.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace editortest;

// Each slot builds a fresh Tframeedit in init() and deletes it in cleanup(), so frame state such
// as bookmarks, error lines or open popups never leaks between slots; only proposals_ is shared,
// loaded once in initTestCase().
class EditorFrameTest : public QObject {
  Q_OBJECT

private:
  // Loaded once for the whole run; every frame gets its address through SetProposals, and it lives
  // as long as the test object.
  ScriptProposals proposals_;
  Tframeedit* frame_ = nullptr;

  // All key clicks, mouse clicks and QScintilla calls go to this inner editor widget rather than
  // to the frame itself.
  QsciScintilla* Editor() { return frame_->SynEdit1(); }

  // Middle of a line inside the viewport, at x; the error mark's gutter from the frame.
  QPoint LinePoint(int line1, int x) {
    // Scintilla line numbers are 0-based, so the 1-based line1 is shifted down by one before
    // asking for the line's first position.
    const long pos = Editor()->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE,
                                             static_cast<unsigned long>(line1 - 1));
    // The y of a position is the top of its line; adding half the text height below puts the point
    // mid-line, so a click cannot land on a neighbouring line.
    const int y = int(Editor()->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, pos));
    const int h = int(Editor()->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0UL));
    return {x, y + h / 2};
  }

  // The write is skipped if the file cannot be opened, yet Load still runs; the loaded proposals
  // are returned by value so each call is independent of proposals_.
  static ScriptProposals WriteAndLoad(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
      file.write(bytes);
    file.close();
    ScriptProposals loaded;
    loaded.Load(path);
    return loaded;
  }

  // markersAtLine takes a 0-based line and returns a bit mask with one bit per marker number, so
  // marker n is present when bit 1<<n is set.
  bool HasMarker(int line1, int marker) {
    return (Editor()->markersAtLine(line1 - 1) & (1u << marker)) != 0;
  }

private slots:
  // initTestCase runs once before all slots, unlike init, which runs before each one.
  void initTestCase() { proposals_.LoadFromText(QString::fromUtf8(kProposals)); }

  void init() {
    // A new frame per slot, sized and shown; waiting for exposure matters because
    // point-from-position and mouse clicks need a laid-out viewport.
    frame_ = new Tframeedit;
    frame_->resize(640, 360);
    frame_->SetProposals(&proposals_);
    frame_->show();
    QVERIFY(QTest::qWaitForWindowExposed(frame_));
  }

  void cleanup() {
    delete frame_;
    // Reset to null so a later slot can never reach a deleted frame.
    frame_ = nullptr;
  }

  void proposalFile() {
    QCOMPARE(proposals_.ObjectNames(), (QStringList{"myutil", "jsblog"}));
    QVERIFY(proposals_.HasObject("myutil"));
    // HasObject compares case-sensitively, while the completion test row "upper case word" shows
    // MyUtil still picks the myutil section there.
    QVERIFY(!proposals_.HasObject("MyUtil"));
    QCOMPARE(proposals_.ItemList("jsblog"), QStringList{"function post(title, body) : 글을 올립니다"});
    // An object with no section falls back to the "null" section.
    QCOMPARE(proposals_.ItemList("unknown"), proposals_.Section("null"));
    // The file as written by hand: code page 949 or UTF-8 with a byte order mark.
    QTemporaryDir dir;
    std::string cp949;
    // The same proposal text, converted from UTF-8 to code page 949 bytes, must load to the same
    // items as the UTF-8 original.
    QVERIFY(mirvanel::Utf8ToCp949(kProposals, cp949));
    QCOMPARE(WriteAndLoad(dir.filePath("cp949.dat"), QByteArray::fromStdString(cp949)).ItemList("jsblog"),
             proposals_.ItemList("jsblog"));
    // The three bytes EF BB BF are the UTF-8 byte order mark; loading must skip them so the first
    // object name stays intact.
    const QByteArray withBom = QByteArray("\xEF\xBB\xBF") + kProposals;
    QCOMPARE(WriteAndLoad(dir.filePath("bom.dat"), withBom).ObjectNames(), proposals_.ObjectNames());
    ScriptProposals missing;
    // Load reports failure on a missing file, and the object is then left with no items.
    QVERIFY(!missing.Load("/nonexistent/js/propose.dat"));
    QVERIFY(missing.ItemList("myutil").isEmpty());
  }

  void insertedTextAndBoldPart_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<QString>("styled");
    QTest::newRow("declared function with description")
        << "function getfile(path) : reads a file" << "getfile("
        << "function \\style{+B}getfile\\style{-B}(path) : reads a file";
    QTest::newRow("object property with colon")
        << "myutil.version: the version text" << "version"
        << "myutil.\\style{+B}version\\style{-B}: the version text";
    QTest::newRow("bold matched without case") << "Now now(x)" << "now("
                                               << "\\style{+B}Now\\style{-B} now(x)";
    // Worked case: the text is cut at the ':' to "function f(a", so the insertion is "f("; the
    // bold search for "f" then finds the first letter of "function" before the name itself.
    QTest::newRow("colon inside the arguments is cut away first; bold is the first occurrence")
        << "function f(a:b)" << "f(" << "\\style{+B}f\\style{-B}unction f(a:b)";
    QTest::newRow("plain word") << "alert" << "alert" << "\\style{+B}alert\\style{-B}";
  }

  void insertedTextAndBoldPart() {
    QFETCH(QString, item);
    QFETCH(QString, inserted);
    QFETCH(QString, styled);
    QCOMPARE(ScriptProposals::InsertText(item), inserted);
    QCOMPARE(ScriptProposals::StyledItem(item), styled);
  }

  // The list after the caret: the word before the "." picks the section.
  void completionList_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("section");
    // A '|' in the text marks where SetTextWithCaret puts the caret, and where TextWithCaret
    // reports it.
    QTest::newRow("known object") << "var s = myutil.|" << "myutil";
    QTest::newRow("upper case word") << "x = MyUtil.|" << "myutil";
    QTest::newRow("unknown word") << "document.|" << "null";
    // The word is read back from the dot over letters only, so "obj2" yields no known object and
    // falls to the null section.
    QTest::newRow("digits end the word") << "obj2.|" << "null";
    QTest::newRow("Korean before the word") << "var 한글값 = jsblog.|" << "jsblog";
    QTest::newRow("later line, earlier text") << "myutil.x();\n\tjsblog.|" << "jsblog";
    QTest::newRow("in the middle of a line") << "a = myutil.| + 1" << "myutil";
  }

  void completionList() {
    QFETCH(QString, text);
    QFETCH(QString, section);
    SetTextWithCaret(*frame_, text);
    // Ctrl+Space opens the list at once, with no delay.
    QTest::keyClick(Editor(), Qt::Key_Space, Qt::ControlModifier);
    QVERIFY(frame_->CompletionVisible());
    QStringList expected;
    // The expected rows are the section's items in file order, each passed through StyledItem
    // exactly as the frame shows them.
    for (const QString& item : proposals_.Section(section))
      expected << ScriptProposals::StyledItem(item);
    QCOMPARE(frame_->CompletionItems(), expected);
    // Ctrl+Space opened the list without typing a blank.
    QCOMPARE(TextWithCaret(*frame_), text);
  }

  void completionAfterTypedDotWaitsForThePause() {
    SetTextWithCaret(*frame_, "var s = 한글|");
    QTest::keyClicks(Editor(), "myutil");
    QElapsedTimer clock;
    clock.start();
    // Unlike Ctrl+Space, a typed dot only starts a timer; the list must not be visible straight
    // after the key.
    QTest::keyClick(Editor(), Qt::Key_Period);
    QVERIFY(!frame_->CompletionVisible());
    QTRY_VERIFY_WITH_TIMEOUT(frame_->CompletionVisible(), 3000);
    // The 50 ms slack allows for timer granularity, so a popup that fires marginally early still
    // passes.
    QVERIFY(clock.elapsed() >= Tframeedit::kPopupDelayMs - 50);
    QCOMPARE(frame_->CompletionItems().size(), proposals_.Section("myutil").size());
    QVERIFY(frame_->CompletionWidget()->width() == 400);
    mirvanel::test::SaveWidgetPicture(frame_, "scripteditor-frame");
    mirvanel::test::SaveWidgetPicture(frame_->CompletionWidget(), "scripteditor-completion");

    // Typing on filters the list by what the items insert; Enter inserts.
    QTest::keyClicks(Editor(), "SA");
    QCOMPARE(frame_->CompletionItems(),
             QStringList{"function \\style{+B}savefile\\style{-B}(path, text) : writes a file"});
    QTest::keyClick(Editor(), Qt::Key_Return);
    QVERIFY(!frame_->CompletionVisible());
    // Enter inserts "savefile(" after the dot and leaves the caret after the parenthesis; the
    // Korean text before it is untouched.
    QCOMPARE(TextWithCaret(*frame_), QString("var s = 한글myutil.savefile(|"));
  }

  void keyBeforeThePauseCancelsTheList() {
    SetTextWithCaret(*frame_, "|");
    // The "g" typed after the dot comes before the delay has passed, which cancels the pending
    // list.
    QTest::keyClicks(Editor(), "myutil.g");
    // Waiting 200 ms past the delay makes sure a list that was wrongly still pending would have
    // appeared.
    QTest::qWait(Tframeedit::kPopupDelayMs + 200);
    QVERIFY(!frame_->CompletionVisible());
  }

  void acceptInsertsAndDropsADoubledParenthesis_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("result");
    QTest::newRow("function") << "myutil.|" << 0 << "myutil.getfile(|";
    // The inserted "(" is dropped when one already follows the caret, so the caret lands inside
    // the existing parentheses.
    QTest::newRow("before an existing (") << "myutil.|(p);" << 0 << "myutil.getfile(|p);";
    // Row 2 is the version property, which inserts no "(", so the existing parenthesis simply
    // stays after it.
    QTest::newRow("property before (") << "myutil.|(p);" << 2 << "myutil.version|(p);";
    // The already typed "sav" is replaced rather than kept, so the result is not "savsavefile(".
    QTest::newRow("typed part replaced") << "myutil.sav|" << 0 << "myutil.savefile(|";
    QTest::newRow("Korean after the caret") << "가.myutil.|(한)" << 1 << "가.myutil.savefile(|한)";
  }

  void acceptInsertsAndDropsADoubledParenthesis() {
    QFETCH(QString, text);
    QFETCH(int, row);
    QFETCH(QString, result);
    SetTextWithCaret(*frame_, text);
    frame_->ShowCompletion();
    QVERIFY(frame_->CompletionVisible());
    frame_->AcceptCompletion(row);
    QVERIFY(!frame_->CompletionVisible());
    QCOMPARE(TextWithCaret(*frame_), result);
    // One undo step takes the whole insertion back.
    Editor()->undo();
    // Only the text is compared after undo; the caret marks are stripped from both sides because
    // undo may leave the caret elsewhere.
    QCOMPARE(TextWithCaret(*frame_).remove('|'), QString(text).remove('|'));
  }

  void listClosesOnEscapeAndOnLeavingTheToken() {
    SetTextWithCaret(*frame_, "myutil.|");
    frame_->ShowCompletion();
    QTest::keyClick(Editor(), Qt::Key_Escape);
    QVERIFY(!frame_->CompletionVisible());
    frame_->ShowCompletion();
    // Backspace deletes the dot, which takes the caret out of the token the list was opened for,
    // so the list closes.
    QTest::keyClick(Editor(), Qt::Key_Backspace);
    QVERIFY(!frame_->CompletionVisible());
    QCOMPARE(TextWithCaret(*frame_), QString("myutil|"));
  }

  void parameterHint_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("hint");
    QTest::newRow("first line with the method") << "myutil.getfile(|" << "path";
    QTest::newRow("two arguments") << "x = MyUtil.savefile(|" << "path, text";
    QTest::newRow("Korean before") << "var 값 = jsblog.post(|" << "title, body";
    // Unlike completion, a parameter hint for an unknown object does not fall back to the null
    // section; it stays empty and hidden.
    QTest::newRow("unknown object, no null section") << "foo.alert(|" << "";
    QTest::newRow("method not in the section") << "myutil.nothing(|" << "";
    // The hint is the text between the parentheses of the matching item, so an item without them
    // gives no hint.
    QTest::newRow("line without parentheses") << "myutil.version(|" << "";
    QTest::newRow("no dot") << "getfile(|" << "";
  }

  void parameterHint() {
    QFETCH(QString, text);
    QFETCH(QString, hint);
    SetTextWithCaret(*frame_, text);
    // Ctrl+Shift+Space asks for the hint; visibility must follow whether any hint text was found.
    QTest::keyClick(Editor(), Qt::Key_Space, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(frame_->ParameterHintText(), hint);
    QCOMPARE(frame_->ParameterHintVisible(), !hint.isEmpty());
    QCOMPARE(TextWithCaret(*frame_), text);
  }

  void parameterHintAfterTypedParenthesis() {
    SetTextWithCaret(*frame_, "myutil.getfile|");
    QTest::keyClick(Editor(), Qt::Key_ParenLeft);
    // As with completion, the typed "(" only schedules the hint, so it is not shown at once.
    QVERIFY(!frame_->ParameterHintVisible());
    QTRY_VERIFY_WITH_TIMEOUT(frame_->ParameterHintVisible(), 3000);
    QCOMPARE(frame_->ParameterHintText(), QString("path"));
    // Typing the arguments keeps it; the closing parenthesis ends it.
    TypeText(Editor(), "\"가.txt\"");
    // A short wait lets any queued caret or text handling run before the hint is checked again.
    QTest::qWait(50);
    QVERIFY(frame_->ParameterHintVisible());
    QTest::keyClick(Editor(), Qt::Key_ParenRight);
    QVERIFY(!frame_->ParameterHintVisible());
    // Leaving the call to the left ends it too.
    SetTextWithCaret(*frame_, "x;\nmyutil.getfile(|");
    frame_->ShowParameterHint();
    QVERIFY(frame_->ParameterHintVisible());
    QTest::keyClick(Editor(), Qt::Key_Up);
    // QTRY is used because the hint closes on a later event after the caret moves up, not during
    // the key click.
    QTRY_VERIFY(!frame_->ParameterHintVisible());
  }

  void hidingTheFrameClosesTheList() {
    SetTextWithCaret(*frame_, "myutil.|");
    frame_->ShowCompletion();
    QVERIFY(frame_->CompletionVisible());
    // Hiding the frame closes the completion list straight away, without waiting for an event loop
    // pass.
    frame_->hide();
    QVERIFY(!frame_->CompletionVisible());
  }

  void errorMarkAndGutterClicks() {
    Editor()->setText("a\nb\nc\nd\ne\n");
    Editor()->setCursorPosition(0, 1);
    // SetErrorLine also moves the caret to the mark's line; since the caret was on another line,
    // it goes to column 1.
    frame_->SetErrorLine(3);
    QCOMPARE(frame_->ErrorLine(), 3);
    // Marker 10 is the one SetErrorLine sets, and the one this slot checks throughout.
    QVERIFY(HasMarker(3, 10));
    QCOMPARE(frame_->CaretLine(), 3);
    QCOMPARE(frame_->CaretColumn(), 1);

    // A click on another line's gutter keeps the mark; on its own line it goes.
    QCOMPARE(frame_->GutterPoint(3).y(), LinePoint(3, 0).y());
    QTest::mouseClick(Editor()->viewport(), Qt::LeftButton, {}, frame_->GutterPoint(1));
    QCOMPARE(frame_->ErrorLine(), 3);
    QVERIFY(frame_->ErrorMarkShown(3));
    QTest::mouseClick(Editor()->viewport(), Qt::LeftButton, {}, frame_->GutterPoint(3));
    QCOMPARE(frame_->ErrorLine(), -1);
    QVERIFY(!frame_->ErrorMarkShown(3));

    // The line-number part of the gutter counts too; a new mark replaces the old one.
    frame_->SetErrorLine(2);
    frame_->SetErrorLine(4);
    QVERIFY(!HasMarker(2, 10));
    QTest::mouseClick(Editor()->viewport(), Qt::LeftButton, {}, LinePoint(4, 30));
    QCOMPARE(frame_->ErrorLine(), -1);

    // On the caret's line the caret stays where it is.
    Editor()->setCursorPosition(1, 1);
    frame_->SetErrorLine(2);
    QCOMPARE(frame_->CaretColumn(), 2);
    frame_->ClearErrorLine();
    QVERIFY(!HasMarker(2, 10));

    // Beyond the text: kept as a number, nothing drawn, nothing breaks.
    frame_->SetErrorLine(99);
    QCOMPARE(frame_->ErrorLine(), 99);
    frame_->ClearErrorLine();
    QCOMPARE(frame_->ErrorLine(), -1);
  }

  void rightClickMovesTheCaret() {
    Editor()->setText("first line\n둘째 줄 text\nthird\n");
    // The selection must be gone after the right click, showing that the click collapses it rather
    // than keeping it for a menu.
    Editor()->setSelection(0, 0, 0, 5);
    const long pos = Editor()->positionFromLineIndex(1, 5);
    const int x = int(Editor()->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, pos));
    // Clicking one pixel right of the character at index 5 on the second line puts the caret
    // before that character, which CaretColumn reports 1-based as 6.
    QTest::mouseClick(Editor()->viewport(), Qt::RightButton, {}, LinePoint(2, x + 1));
    QCOMPARE(frame_->CaretLine(), 2);
    QCOMPARE(frame_->CaretColumn(), 6);
    QVERIFY(!Editor()->hasSelectedText());
  }

  void bookmarks() {
    Editor()->setText("zero\n한글 한 줄\ntwo\nthree\n");
    // SetCaret and CaretColumn are 1-based and count characters, so column 4 on the Korean line is
    // after three characters.
    frame_->SetCaret(2, 4);
    frame_->SetBookmark(1);
    frame_->SetCaret(4, 3);
    frame_->SetBookmark(2);
    frame_->SetCaret(1, 1);
    frame_->GotoBookmark(1);
    QCOMPARE(frame_->CaretLine(), 2);
    QCOMPARE(frame_->CaretColumn(), 4);
    QVERIFY(HasMarker(2, 1));
    // Bookmarks travel with their lines.
    Editor()->insertAt("new\n", 0, 0);
    frame_->GotoBookmark(2);
    QCOMPARE(frame_->CaretLine(), 5);
    QCOMPARE(frame_->CaretColumn(), 3);
    // Setting a number again moves it; an unset number does nothing.
    frame_->SetCaret(1, 1);
    frame_->SetBookmark(1);
    QVERIFY(!HasMarker(3, 1));
    QCOMPARE(frame_->BookmarkLine(1), 1);
    frame_->SetCaret(4, 2);
    // Bookmark 7 was never set, so the caret stays where SetCaret put it.
    frame_->GotoBookmark(7);
    QCOMPARE(frame_->CaretLine(), 4);
    QCOMPARE(frame_->BookmarkLine(7), -1);
    // A column past a shortened line stops at its end, not on the next line.
    frame_->SetCaret(3, 6);
    frame_->SetBookmark(3);
    Editor()->setSelection(2, 1, 2, 6);
    Editor()->removeSelectedText();
    QCOMPARE(Editor()->text(2), QString("한\n"));
    frame_->GotoBookmark(3);
    QCOMPARE(frame_->CaretLine(), 3);
    QCOMPARE(frame_->CaretColumn(), 2);

    // A deleted line takes its bookmark along; a new text drops them all.
    frame_->SetCaret(4, 1);
    frame_->SetBookmark(4);
    // Deleting the whole fourth line removes bookmark 4 with it, while bookmark 3 on the line
    // above stays.
    Editor()->setSelection(3, 0, 4, 0);
    Editor()->removeSelectedText();
    QCOMPARE(frame_->BookmarkLine(4), -1);
    QCOMPARE(frame_->BookmarkLine(3), 3);
    frame_->SetErrorLine(2);
    // Replacing the whole text clears all ten bookmark numbers, the error line and every marker
    // bit on the first line.
    Editor()->setText("other\ntext\nhere\n");
    for (int n = 0; n < 10; ++n)
      QCOMPARE(frame_->BookmarkLine(n), -1);
    QCOMPARE(frame_->ErrorLine(), -1);
    QCOMPARE(Editor()->markersAtLine(0), 0u);
  }

  void koreanLineCaretAndSignals() {
    QSignalSpy moved(frame_, &Tframeedit::caretMoved);
    QSignalSpy modified(frame_, &Tframeedit::modificationChanged);
    Editor()->setText("");
    Editor()->setModified(false);
    // The spy is cleared after setModified(false) so that only the signal caused by typing is
    // counted.
    modified.clear();
    TypeText(Editor(), "가나다 abc");
    // Seven characters are typed, three of them Korean, and the 1-based column after them is 8;
    // this shows columns count characters, not encoded bytes.
    QCOMPARE(frame_->CaretColumn(), 8);
    // The editor reports the caret when it next updates the screen.
    QTRY_VERIFY(!moved.isEmpty() && moved.last().at(1).toInt() == 8);
    // caretMoved carries the line first and the column second, both 1-based.
    QCOMPARE(moved.last().at(0).toInt(), 1);
    // Seven typed characters give one modificationChanged, since it fires when the modified state
    // flips, not on each edit.
    QCOMPARE(modified.size(), 1);
    QCOMPARE(modified.first().at(0).toBool(), true);
    frame_->SetModified(false);
    QCOMPARE(modified.last().at(0).toBool(), false);
    QVERIFY(!frame_->IsModified());
    // Tab is typed into the text.
    QTest::keyClick(Editor(), Qt::Key_Tab);
    QCOMPARE(Editor()->text(), QString("가나다 abc\t"));
  }

  // The manager's shortcuts reach its menu while the editor has the focus.
  void windowShortcutsWinOverTheEditor() {
    // The window owns the frame and the action as children, so both are destroyed with it when the
    // slot ends.
    QWidget window;
    auto* frame = new Tframeedit(&window);
    frame->resize(300, 200);
    int shown = 0;
    auto* action = new QAction(&window);
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
    window.addAction(action);
    connect(action, &QAction::triggered, [&] { ++shown; });
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    frame->SynEdit1()->setText("ABC");
    frame->SynEdit1()->selectAll();
    frame->setFocus();
    QVERIFY(frame->SynEdit1()->hasFocus());
    // Ctrl+U goes to the focused editor, yet the window's action must fire once, and the selected
    // text must not be replaced or changed.
    QTest::keyClick(frame->SynEdit1(), Qt::Key_U, Qt::ControlModifier);
    QCOMPARE(shown, 1);
    QCOMPARE(frame->SynEdit1()->text(), QString("ABC"));
  }

  void caption() {
    QCOMPARE(frame_->Caption(), QString("새 문서"));
    // encodeName turns the path into local 8-bit bytes, the form FileName gives back; the caption
    // is only the last path part.
    frame_->SetFileName(QFile::encodeName("/home/user/js/내 스크립트.js"));
    QCOMPARE(frame_->Caption(), QString("내 스크립트.js"));
    QCOMPARE(frame_->FileName(), QFile::encodeName("/home/user/js/내 스크립트.js"));
    // An empty file name brings back the default caption used for a new document.
    frame_->SetFileName({});
    QCOMPARE(frame_->Caption(), QString("새 문서"));
  }
};

// QTEST_MAIN makes the test's main; including the .moc file is needed because Q_OBJECT is declared
// inside this .cpp file.
QTEST_MAIN(EditorFrameTest)
#include "EditorFrameTest.moc"
