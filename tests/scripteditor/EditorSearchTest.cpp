// Search and replace over the editor frame and their three dialogs.
#include "EditorSearch.h"
#include "EditorTestSupport.h"
#include "TConfirmReplaceDialog.h"
#include "TTextReplaceDialog.h"
#include "TTextSearchDialog.h"
#include "Tframeedit.h"
#include "tests/support/WidgetArtifacts.h"

#include <Qsci/qsciscintilla.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QApplication>
#include <QTimer>

using namespace editortest;
using Answer = TConfirmReplaceDialog::Answer;

// Registers QList<int> as a metatype so the "answers" column of searchReplace_data can hold it and
// QFETCH can read it back.
Q_DECLARE_METATYPE(QList<int>)

namespace {

// Test-side mirror of the five search flags; Apply copies them into the shared EditorSearch state,
// and searchReplace builds one from the bit mask in its data rows.
struct Options {
  bool backwards = false;
  bool caseSensitive = false;
  bool wholeWords = false;
  bool selectedOnly = false;
  bool fromCaret = false;
};

}  // namespace

// Each test slot gets a fresh, shown Tframeedit from init. It drives EditorSearch through its
// shared state and the dialogs' static test hooks, which cleanup removes again.
class EditorSearchTest : public QObject {
  Q_OBJECT

private:
  Tframeedit* frame_ = nullptr;
  // Counts calls to the beep hook; the tests expect exactly one beep for a search that finds
  // nothing and none otherwise.
  int beeps_ = 0;
  QStringList asked_;  // the matched text each time the confirmation was asked
  // Queued answers for the confirmation hook, taken from the front one per question; once it is
  // empty every question is answered ReplaceAll.
  QList<Answer> answers_;

  QsciScintilla* Editor() { return frame_->SynEdit1(); }

  // Text with "[" and "]" around the selection and "|" at the caret when empty.
  QString Marked() {
    // Start, end and length all come from Scintilla and are passed back only to the editor's own
    // text(start, end), so they never need converting to QString indices, Korean text included.
    QsciScintilla* e = Editor();
    if (!e->hasSelectedText())
      return TextWithCaret(*frame_);
    const long s = e->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
    const long t = e->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONEND);
    const long n = e->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    return e->text(0, int(s)) + '[' + e->text(int(s), int(t)) + ']' + e->text(int(t), int(n));
  }

  // "[" and "]" select, "|" puts the caret.
  void SetMarked(const QString& marked) {
    // Without "[" the string is treated as caret-only notation; a "|" inside a bracketed string is
    // not handled here.
    const qsizetype open = marked.indexOf('[');
    if (open < 0) {
      SetTextWithCaret(*frame_, marked);
      return;
    }
    QString text = marked;
    text.remove('[').remove(']');
    Editor()->setText(text);
    auto lineIndex = [&](qsizetype at, int* line, int* index) {
      const QString before = QString(marked.left(at)).remove('[').remove(']');
      *line = int(before.count('\n'));
      *index = int(before.size() - (before.lastIndexOf('\n') + 1));
    };
    int l1, i1, l2, i2;
    lineIndex(open, &l1, &i1);
    lineIndex(marked.indexOf(']'), &l2, &i2);
    Editor()->setSelection(l1, i1, l2, i2);
  }

  // Writes straight into the global state that SearchReplace reads. searchWindow ties the
  // from-caret flag to this frame's window (see fromCaretBelongsToItsWindow), and a default
  // replace of {} leaves an empty replacement.
  void Apply(const Options& o, const QString& search, const QString& replace = {}) {
    EditorSearch::State& s = EditorSearch::GetState();
    s.backwards = o.backwards;
    s.caseSensitive = o.caseSensitive;
    s.wholeWords = o.wholeWords;
    s.selectedOnly = o.selectedOnly;
    s.searchFromCaret = o.fromCaret;
    s.searchWindow = frame_->window();
    s.searchText = search;
    s.replaceText = replace;
  }

private slots:
  void init() {
    // The search state is global, so it is reset before every test; otherwise flags, texts and
    // histories from one test would leak into the next.
    EditorSearch::ResetState();
    beeps_ = 0;
    asked_.clear();
    answers_.clear();
    // Hooks are installed before the frame exists, so no beep or confirmation can reach a real
    // sound or modal dialog.
    EditorSearch::SetBeepHook([this] { ++beeps_; });
    // Records the selected match at each question and answers from answers_. The selection is
    // taken before the answer, so it shows the text that would be replaced.
    TConfirmReplaceDialog::SetTestHook([this](TConfirmReplaceDialog& d) {
      asked_ << Editor()->selectedText();
      // QCOMPARE expands to a plain return on failure, which cannot compile inside a hook that
      // returns an Answer, so the check runs in its own void lambda.
      [&] { QCOMPARE(d.Question(), QString("Replace this occurence of \"%1\"?").arg(EditorSearch::GetState().searchText)); }();
      return answers_.isEmpty() ? TConfirmReplaceDialog::ReplaceAll : answers_.takeFirst();
    });
    frame_ = new Tframeedit;
    frame_->resize(600, 300);
    frame_->show();
    QVERIFY(QTest::qWaitForWindowExposed(frame_));
  }

  void cleanup() {
    // The hooks call Editor(), which dereferences frame_, so they are removed before the frame is
    // deleted.
    TConfirmReplaceDialog::SetTestHook({});
    TTextSearchDialog::SetTestHook({});
    EditorSearch::SetBeepHook({});
    delete frame_;
    frame_ = nullptr;
  }

  // One search or replace run with the stored state; "a" → "aa" must end.
  void searchReplace_data() {
    // found is SearchReplace's return value (matches reached, including skipped ones); asked is
    // how many times the confirmation hook ran. after is the plain text after a replace, or the
    // Marked() form after a find.
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("options");  // bits: 1 back, 2 case, 4 word, 8 selection, 16 caret
    QTest::addColumn<bool>("replace");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("found");
    QTest::addColumn<int>("asked");

    const QList<int> all{TConfirmReplaceDialog::ReplaceAll};
    QTest::newRow("find selects the first from the top")
        << "x cat |cat" << 0 << false << "cat" << "" << QList<int>{} << "x [cat] cat" << 1 << 0;
    QTest::newRow("find from the caret")
        << "x cat |cat" << 16 << false << "cat" << "" << QList<int>{} << "x cat [cat]" << 1 << 0;
    // 17 = 1 + 16, backwards from the caret: the caret sits after "ab ab ", so the nearest earlier
    // match is the middle "ab".
    QTest::newRow("find backwards from the caret")
        << "ab ab |ab" << 17 << false << "ab" << "" << QList<int>{} << "ab [ab] ab" << 1 << 0;
    QTest::newRow("whole word") << "concat cat" << 4 << false << "cat" << "" << QList<int>{}
                                << "concat [cat]" << 1 << 0;
    QTest::newRow("case sensitive") << "Cat cat" << 2 << false << "cat" << "" << QList<int>{}
                                    << "Cat [cat]" << 1 << 0;
    // No match: found 0, one beep, and the selection collapses to a caret at its end (forwards) or
    // at its start (backwards, next row).
    QTest::newRow("not found forwards: beep, caret to the selection's end")
        << "[ab]c" << 0 << false << "zz" << "" << QList<int>{} << "ab|c" << 0 << 0;
    QTest::newRow("not found backwards: caret to the selection's start")
        << "a[bc]" << 1 << false << "zz" << "" << QList<int>{} << "a|bc" << 0 << 0;
    QTest::newRow("replace all words") << "cat concat cat" << 4 << true << "cat" << "dog" << all
                                       << "dog concat dog" << 2 << 1;
    QTest::newRow("replace all parts") << "cat concat cat" << 0 << true << "cat" << "dog" << all
                                       << "dog condog dog" << 3 << 1;
    QTest::newRow("replace all backwards") << "a.b.c" << 1 << true << "." << "::" << all
                                           << "a::b::c" << 2 << 1;
    // The inserted "aa" must not be searched again, or the run would never end. Two matches give
    // "aa aa" in both directions.
    QTest::newRow("a to aa ends") << "a a" << 0 << true << "a" << "aa" << all << "aa aa" << 2 << 1;
    QTest::newRow("a to aa backwards ends") << "a a" << 1 << true << "a" << "aa" << all << "aa aa" << 2 << 1;
    // Each of the three "a" is asked about and replaced once, giving six letters, so a replacement
    // is never rescanned even when confirmed one by one.
    QTest::newRow("a to aa, asking each time")
        << "aaa" << 0 << true << "a" << "aa"
        << QList<int>{TConfirmReplaceDialog::Replace, TConfirmReplaceDialog::Replace,
                      TConfirmReplaceDialog::Replace}
        << "aaaaaa" << 3 << 3;
    QTest::newRow("backwards finds every neighbour")
        << "aaa" << 1 << true << "a" << "b" << all << "bbb" << 3 << 1;
    QTest::newRow("in selection only")
        << "x x[ x x] x" << 8 << true << "x" << "y" << all << "x x y y x" << 2 << 1;
    // 9 = 1 + 8, backwards inside the selection: both "x" in "x x" grow to "yy", and the "x" just
    // outside the brackets stay.
    QTest::newRow("in selection backwards, growing")
        << "x[x x]x" << 9 << true << "x" << "yy" << all << "xyy yyx" << 2 << 1;
    // 24 = 8 + 16: with a selection on one line, the selected-only flag wins over the from-caret
    // flag, so only the two selected "ab" change.
    QTest::newRow("selection on one line only ignores the caret")
        << "ab [ab ab] ab" << 24 << true << "ab" << "c" << all << "ab c c ab" << 2 << 1;
    // Skip leaves the first "a", Replace turns the second into "b", and Cancel stops at the third.
    // Three matches are counted and the fourth is never reached.
    QTest::newRow("skip, replace, cancel")
        << "a a a a" << 0 << true << "a" << "b"
        << QList<int>{TConfirmReplaceDialog::Skip, TConfirmReplaceDialog::Replace, TConfirmReplaceDialog::Cancel}
        << "a b a a" << 3 << 3;
    // A match already equal to the replacement is counted (found 2) but never asked about or
    // changed.
    QTest::newRow("equal texts never ask") << "abc abc" << 0 << true << "abc" << "abc" << all
                                           << "abc abc" << 2 << 0;
    // Case-insensitive search finds "ABC" too; only that match differs from "abc", so just one
    // question is asked.
    QTest::newRow("only the differing match asks")
        << "abc ABC abc" << 0 << true << "abc" << "abc" << all << "abc abc abc" << 3 << 1;
    QTest::newRow("Korean text around")
        << "한글 abc 한글 abc\n둘째 한글" << 0 << true << "한글" << "가나다라" << all
        << "가나다라 abc 가나다라 abc\n둘째 가나다라" << 3 << 1;
    QTest::newRow("Korean whole word backwards")
        << "한글 한글글 한글" << 5 << true << "한글" << "x" << all << "x 한글글 x" << 2 << 1;
    // An empty replacement deletes both "ab", leaving an empty document.
    QTest::newRow("replacement empties the matches") << "abab" << 0 << true << "ab" << "" << all << "" << 2 << 1;
  }

  void searchReplace() {
    QFETCH(QString, before);
    QFETCH(int, options);
    QFETCH(bool, replace);
    QFETCH(QString, search);
    QFETCH(QString, replacement);
    QFETCH(QList<int>, answers);
    QFETCH(QString, after);
    QFETCH(int, found);
    QFETCH(int, asked);
    SetMarked(before);
    for (int a : answers)
      answers_ << Answer(a);
    // Bit mask from the data row: 1 backwards, 2 case, 4 whole words, 8 selection only, 16 from
    // caret.
    Options o;
    o.backwards = options & 1;
    o.caseSensitive = options & 2;
    o.wholeWords = options & 4;
    o.selectedOnly = options & 8;
    o.fromCaret = options & 16;
    Apply(o, search, replacement);
    QCOMPARE(EditorSearch::SearchReplace(frame_, replace, o.backwards), found);
    if (replace)
      QCOMPARE(Editor()->text(), after);
    else
      QCOMPARE(Marked(), after);
    QCOMPARE(asked_.size(), asked);
    // The confirmation must never be shown for a match whose text already equals the replacement.
    for (const QString& text : asked_)
      QVERIFY(text != replacement);
    QCOMPARE(beeps_, found == 0 ? 1 : 0);
    if (replace && found > 0) {
      // Replace all is one undo step.
      Editor()->undo();
      // The expected text is the row's input with all markers removed. The single undo also covers
      // rows answered one question at a time and rows ended by Cancel.
      QCOMPARE(Editor()->text(), QString(before).remove('[').remove(']').remove('|'));
    }
  }

  void findNextWalksAndStopsWithABeep_data() {
    QTest::addColumn<bool>("backwards");
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("forwards") << false
                              << QStringList{"[한글] x 한글 y 한글", "한글 x [한글] y 한글", "한글 x 한글 y [한글]",
                                             "한글 x 한글 y 한글|"};
    QTest::newRow("backwards") << true
                               << QStringList{"한글 x 한글 y [한글]", "한글 x [한글] y 한글", "[한글] x 한글 y 한글",
                                              "|한글 x 한글 y 한글"};
  }

  void findNextWalksAndStopsWithABeep() {
    QFETCH(bool, backwards);
    QFETCH(QStringList, steps);
    // The caret starts at the end for a backwards walk and at the start for a forwards one, so the
    // first Find reaches every match in turn.
    SetTextWithCaret(*frame_, backwards ? "한글 x 한글 y 한글|" : "|한글 x 한글 y 한글");
    TTextSearchDialog::SetTestHook([&](TTextSearchDialog& d) {
      d.SetSearchText("한글");
      d.SetSearchBackwards(backwards);
      return int(QDialog::Accepted);
    });
    // The hook stands in for the modal dialog: it fills the search text and direction and accepts.
    // Find then stores them and searches once.
    EditorSearch::Find(frame_, frame_);
    // After Find, the from-caret flag is set, which makes each FindNext continue from the current
    // selection instead of the top.
    QVERIFY(EditorSearch::GetState().searchFromCaret);
    QCOMPARE(Marked(), steps.at(0));
    for (int i = 1; i < steps.size(); ++i) {
      EditorSearch::FindNext(frame_);
      QCOMPARE(Marked(), steps.at(i));
    }
    QCOMPARE(beeps_, 1);
  }

  // Find next in another manager window starts from the top, as that window's first search does.
  void fromCaretBelongsToItsWindow() {
    SetTextWithCaret(*frame_, "|ab ab");
    TTextSearchDialog::SetTestHook([](TTextSearchDialog& d) {
      d.SetSearchText("ab");
      return int(QDialog::Accepted);
    });
    EditorSearch::Find(frame_, frame_);
    EditorSearch::FindNext(frame_);
    QCOMPARE(Marked(), QString("ab [ab]"));
    // frame_ is replaced, so cleanup deletes the new frame. The new frame is never shown and
    // belongs to a different window from the one stored at the first Find.
    delete frame_;
    frame_ = new Tframeedit;
    SetTextWithCaret(*frame_, "ab ab|");
    // With the caret at the end and the from-caret flag bound to the old window, this search
    // starts from the top and selects the first "ab".
    EditorSearch::FindNext(frame_);
    QCOMPARE(Marked(), QString("[ab] ab"));
  }

  void searchDialogFilledAndStored() {
    EditorSearch::State& s = EditorSearch::GetState();
    s.searchText = "kept";
    s.searchHistory = {"kept", "older"};
    s.caseSensitive = true;
    s.wholeWords = true;
    // fromCursor is the dialog's check box value, distinct from searchFromCaret, which Find sets
    // after a search.
    s.fromCursor = true;
    s.backwards = true;

    // A one-line selection is the first search text; otherwise the kept text.
    struct Case {
      QString marked;
      QString first;
    };
    // A two-line selection or a bare caret falls back to the stored "kept" text.
    const Case cases[] = {{"a [word] b", "word"}, {"a [two\nlines] b", "kept"}, {"caret|here", "kept"}};
    for (const Case& c : cases) {
      SetMarked(c.marked);
      QString seen;
      // Returning Rejected means Find runs no search and stores nothing, which is why the beep
      // count and searchText stay unchanged below.
      TTextSearchDialog::SetTestHook([&](TTextSearchDialog& d) {
        seen = d.SearchText();
        // Same void-lambda wrapping as in init, since this hook returns an int.
        [&] {
          QCOMPARE(d.windowTitle(), QString("글자 찾기"));
          QVERIFY(d.SearchCaseSensitive() && d.SearchWholeWords() && d.SearchFromCursor() && d.SearchBackwards());
          QVERIFY(!d.SearchInSelectionOnly());
          QCOMPARE(d.SearchTextHistory(), (QStringList{"kept", "older"}));
        }();
        return int(QDialog::Rejected);
      });
      EditorSearch::Find(frame_, frame_);
      QCOMPARE(seen, c.first);
    }
    // With the take-word flag, the word at the caret.
    s.takeWordAtCaret = true;
    // With takeWordAtCaret set, a caret inside "two" yields the whole word, not the text up to the
    // caret.
    SetMarked("one tw|o three");
    QString seen;
    TTextSearchDialog::SetTestHook([&](TTextSearchDialog& d) {
      seen = d.SearchText();
      return int(QDialog::Rejected);
    });
    EditorSearch::Find(frame_, frame_);
    QCOMPARE(seen, QString("two"));
    QCOMPARE(beeps_, 0);
    QCOMPARE(s.searchText, QString("kept"));
  }

  void emptySearchTextDoesNotSearch() {
    SetMarked("abc|");
    TTextSearchDialog::SetTestHook([&](TTextSearchDialog& d) {
      // The dialog is accepted, but the text is empty, so Find must neither search, nor beep, nor
      // set the from-caret flag, and the caret stays after "abc".
      d.SetSearchText("");
      d.SetSearchFromCursor(false);
      return int(QDialog::Accepted);
    });
    EditorSearch::Find(frame_, frame_);
    QCOMPARE(beeps_, 0);
    QVERIFY(!EditorSearch::GetState().searchFromCaret);
    QCOMPARE(Marked(), QString("abc|"));
  }

  void historiesKeepTenMostRecentFirst() {
    // Execute returns the hook's value; the history is updated only when the hook accepts.
    TTextSearchDialog dialog;
    QStringList history;
    for (int i = 0; i < 10; ++i)
      history << QString("t%1").arg(i);
    dialog.SetSearchTextHistory(history);
    TTextSearchDialog::SetTestHook([](TTextSearchDialog& d) {
      d.SetSearchText("t5");
      return int(QDialog::Accepted);
    });
    QCOMPARE(dialog.Execute(), int(QDialog::Accepted));
    // Choosing "t5" again moves it to the front without duplicating it, so the size stays ten.
    QCOMPARE(dialog.SearchTextHistory(),
             (QStringList{"t5", "t0", "t1", "t2", "t3", "t4", "t6", "t7", "t8", "t9"}));
    TTextSearchDialog::SetTestHook([](TTextSearchDialog& d) {
      d.SetSearchText("새 단어");
      return int(QDialog::Accepted);
    });
    // A new entry goes to the front and the oldest, "t9", drops off, so the list stays at ten and
    // now ends with "t8".
    dialog.Execute();
    QCOMPARE(dialog.SearchTextHistory().size(), 10);
    QCOMPARE(dialog.SearchTextHistory().first(), QString("새 단어"));
    QCOMPARE(dialog.SearchTextHistory().last(), QString("t8"));
    // Cancel leaves the history alone.
    TTextSearchDialog::SetTestHook([](TTextSearchDialog& d) {
      d.SetSearchText("gone");
      return int(QDialog::Rejected);
    });
    dialog.Execute();
    QCOMPARE(dialog.SearchTextHistory().first(), QString("새 단어"));
  }

  void replaceThroughTheDialog() {
    EditorSearch::State& s = EditorSearch::GetState();
    s.replaceHistory = {"old"};
    SetMarked("var a = 1; var b = a;|");
    TTextSearchDialog::SetTestHook([&](TTextSearchDialog& d) {
      // The search dialog's hook also runs for the replace dialog; dynamic_cast on a reference
      // throws std::bad_cast if the dialog is not a TTextReplaceDialog.
      auto& r = dynamic_cast<TTextReplaceDialog&>(d);
      // QCOMPARE in a value-returning hook again needs its own void lambda.
      [&] {
        QCOMPARE(r.windowTitle(), QString("단어 바꾸기"));
        QCOMPARE(r.findChild<QLabel*>("lblReplaceText")->text(), QString("바꿀단어"));
        QCOMPARE(r.ReplaceTextHistory(), QStringList{"old"});
      }();
      r.SetSearchText("a");
      r.SetReplaceText("count");
      // Whole words keeps the "a" inside "var" from matching, so only the two standalone "a" are
      // asked about and replaced.
      r.SetSearchWholeWords(true);
      return int(QDialog::Accepted);
    });
    // The first match is replaced after a question; ReplaceAll at the second question is recorded,
    // which is why asked_ holds two entries.
    answers_ = {TConfirmReplaceDialog::Replace, TConfirmReplaceDialog::ReplaceAll};
    EditorSearch::Replace(frame_, frame_);
    QCOMPARE(Editor()->text(), QString("var count = 1; var b = count;"));
    QCOMPARE(asked_, (QStringList{"a", "a"}));
    QCOMPARE(s.replaceText, QString("count"));
    // The accepted replacement text goes to the front of the replace history, ahead of the
    // existing "old".
    QCOMPARE(s.replaceHistory, (QStringList{"count", "old"}));
    QCOMPARE(s.searchHistory, QStringList{"a"});
    QVERIFY(s.wholeWords);
  }

  void dialogTexts() {
    TTextReplaceDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.findChild<QLabel*>("lblSearchText")->text(), QString("검색어"));
    QVERIFY(dialog.findChild<QComboBox*>("cbSearchText")->isEditable());
    QVERIFY(dialog.findChild<QComboBox*>("cbReplaceText")->isEditable());
    QCOMPARE(dialog.findChild<QGroupBox*>("gbSearchOptions")->title(), QString("옵션"));
    QCOMPARE(dialog.findChild<QGroupBox*>("rgSearchDirection")->title(), QString("방향"));
    QStringList boxes;
    for (const char* name : {"cbSearchCaseSensitive", "cbSearchWholeWords", "cbSearchFromCursor", "cbSearchSelectedOnly"})
      boxes << dialog.findChild<QCheckBox*>(name)->text();
    QCOMPARE(boxes, (QStringList{"대소문자 구분", "일치하는 단어만", "현재위치 부터 검색", "선택영역에서만 검색"}));
    QCOMPARE(dialog.findChild<QRadioButton*>("rbForward")->text(), QString("앞으로"));
    QCOMPARE(dialog.findChild<QRadioButton*>("rbBackward")->text(), QString("뒤로"));
    auto* ok = dialog.findChild<QPushButton*>("btnOK");
    QCOMPARE(ok->text(), QString("확인"));
    QVERIFY(ok->isDefault());
    QCOMPARE(dialog.findChild<QPushButton*>("btnCancel")->text(), QString("취소"));
    // Stores a picture of the shown dialog under the given name, using the shared test support.
    mirvanel::test::SaveWidgetPicture(&dialog, "scripteditor-replace-dialog");

    // Clicking OK stores the texts in the histories, like the hook path.
    dialog.SetSearchText("찾을말");
    dialog.SetReplaceText("바꿀말");
    // A real click on the shown dialog, not the hook, must accept it and update both histories the
    // same way.
    QTest::mouseClick(ok, Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.SearchTextHistory(), QStringList{"찾을말"});
    QCOMPARE(dialog.ReplaceTextHistory(), QStringList{"바꿀말"});

    TConfirmReplaceDialog confirm;
    // The arguments are editor area, x, line top, line bottom and matched text. The question
    // quotes the text as given, inner quotes included.
    confirm.PrepareShow(QRect(0, 0, 1000, 600), 10, 10, 20, "say \"hi\"");
    confirm.show();
    QVERIFY(QTest::qWaitForWindowExposed(&confirm));
    QCOMPARE(confirm.windowTitle(), QString("바꾸기 확인"));
    QCOMPARE(confirm.Question(), QString("Replace this occurence of \"say \"hi\"\"?"));
    QStringList buttons;
    for (const char* name : {"btnReplace", "btnSkip", "btnCancel", "btnReplaceAll"})
      buttons << confirm.findChild<QPushButton*>(name)->text();
    QCOMPARE(buttons, (QStringList{"예(&Y)", "아니오(&N)", "취소", "모두 바꾸기"}));
    QVERIFY(confirm.findChild<QPushButton*>("btnReplace")->isDefault());
    QVERIFY(!confirm.findChild<QLabel*>("imgIcon")->pixmap().isNull());
    mirvanel::test::SaveWidgetPicture(&confirm, "scripteditor-confirm-dialog");
  }

  // The confirmation sits next to the match, inside the editor area.
  void confirmPlacement() {
    TConfirmReplaceDialog dialog;
    // An empty editor area is enough to size the dialog; w and h are then used to build the
    // placement cases.
    dialog.PrepareShow(QRect(), 0, 0, 0, "x");
    const int w = dialog.Placement().width();
    const int h = dialog.Placement().height();
    QVERIFY(w > 0 && h > 0);
    struct Case {
      const char* name;
      QRect editor;
      int x, y1, y2;
      QPoint expected;
    };
    // Editor left 100, top 50, height 900. Narrow: the editor is 40 narrower than the dialog, so
    // it is centred at 100 - 20 = 80. Right-hand match: left is clamped to 100 + (w + 500) - w =
    // 600. Below a line the top is y2 + 4 = 79. A line starting at 700 is past 50 + 600 = 650, so
    // the dialog goes above it at 700 - h - 4. A line ending exactly at 650 still gets it below,
    // at 654.
    const Case cases[] = {
        {"narrow editor: centred", QRect(100, 50, w - 40, 900), 130, 60, 75, QPoint(80, 79)},
        {"just as wide: centred", QRect(100, 50, w, 900), 300, 60, 75, QPoint(100, 79)},
        {"wide editor, match at the left", QRect(100, 50, w + 500, 900), 140, 60, 75, QPoint(140, 79)},
        {"wide editor, match at the right: kept inside", QRect(100, 50, w + 500, 900), 100 + w + 450, 60, 75,
         QPoint(100 + 500, 79)},
        {"lower third: above the line", QRect(100, 50, w + 500, 900), 140, 700, 715, QPoint(140, 700 - h - 4)},
        {"just at two thirds: below", QRect(100, 50, w + 500, 900), 140, 635, 650, QPoint(140, 654)},
    };
    for (const Case& c : cases) {
      dialog.PrepareShow(c.editor, c.x, c.y1, c.y2, "x");
      QVERIFY2(dialog.Placement().topLeft() == c.expected, c.name);
    }
  }

  // The confirmation answers to the keys of a question box: Y and N without
  // Alt while the focus is on its buttons, Enter for "예", Escape to cancel.
  void confirmAnswersToItsKeys_data() {
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<int>("answer");
    QTest::newRow("y") << QKeySequence(Qt::Key_Y) << int(Answer::Replace);
    QTest::newRow("n") << QKeySequence(Qt::Key_N) << int(Answer::Skip);
    QTest::newRow("shift+n") << QKeySequence(Qt::SHIFT | Qt::Key_N) << int(Answer::Skip);
    QTest::newRow("alt+n") << QKeySequence(Qt::ALT | Qt::Key_N) << int(Answer::Skip);
    QTest::newRow("enter") << QKeySequence(Qt::Key_Return) << int(Answer::Replace);
    QTest::newRow("escape") << QKeySequence(Qt::Key_Escape) << int(Answer::Cancel);
    // X matches no answer and is ignored, so the following N still gives Skip.
    QTest::newRow("no answer's letter, then n") << QKeySequence(QKeyCombination(Qt::Key_X), QKeyCombination(Qt::Key_N)) << int(Answer::Skip);
    // Ctrl+Y must not count as Y; the dialog stays open until Escape cancels it.
    QTest::newRow("ctrl+y is no answer") << QKeySequence(QKeyCombination(Qt::CTRL | Qt::Key_Y), QKeyCombination(Qt::Key_Escape)) << int(Answer::Cancel);
  }

  void confirmAnswersToItsKeys() {
    QFETCH(QKeySequence, keys);
    QFETCH(int, answer);
    // The hook is cleared so Ask runs the real modal dialog and waits for key presses.
    TConfirmReplaceDialog::SetTestHook({});
    TConfirmReplaceDialog dialog(frame_);
    dialog.PrepareShow(QRect(0, 0, 1000, 600), 10, 10, 20, "x");
    bool ready = false, closedByKeys = false;
    // A zero-delay timer fires inside Ask's own event loop, so the keys reach the dialog while it
    // is modal. qWaitFor keeps processing events while it polls.
    QTimer::singleShot(0, &dialog, [&] {
      // As a user meets it: active, the focus on a button.
      ready = QTest::qWaitFor([&] { return QApplication::activeWindow() == &dialog; }) &&
              qobject_cast<QPushButton*>(dialog.focusWidget());
      if (ready) QTest::keySequence(dialog.focusWidget(), keys);
      closedByKeys = QTest::qWaitFor([&] { return !dialog.isVisible(); });
      // If the keys did not close it, reject ends the modal loop so Ask returns rather than
      // hanging; the flag then fails the test.
      if (!closedByKeys) dialog.reject();
    });
    const Answer given = dialog.Ask();
    QVERIFY(ready);
    QVERIFY(closedByKeys);
    QCOMPARE(int(given), answer);
  }

  // In a real replace the dialog is placed beside the matched line.
  void confirmPlacedBesideTheMatch() {
    Editor()->setText("first\nsecond target\n");
    QPoint lineTop;
    QRect placed;
    int height = 0;
    TConfirmReplaceDialog::SetTestHook([&](TConfirmReplaceDialog& d) {
      // At the question the match is selected, so its start gives the line. SCI_POINTYFROMPOSITION
      // yields the line top in viewport coordinates, mapped to global ones to compare with the
      // dialog's placement.
      const long pos = Editor()->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART);
      lineTop = Editor()->viewport()->mapToGlobal(
          QPoint(0, int(Editor()->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, pos))));
      height = int(Editor()->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 1UL));
      placed = d.Placement();
      return TConfirmReplaceDialog::Cancel;
    });
    // Default options: forward from the top, not case-sensitive, whole document.
    Apply({}, "target", "x");
    QCOMPARE(EditorSearch::SearchReplace(frame_, true, false), 1);
    QCOMPARE(placed.top(), lineTop.y() + height + 4);
    // The Cancel answer ends the run without replacing, although the match is still counted in the
    // return value.
    QCOMPARE(Editor()->text(), QString("first\nsecond target\n"));
  }
};

// QTEST_MAIN provides main and the application object that the widget tests need.
QTEST_MAIN(EditorSearchTest)
#include "EditorSearchTest.moc"
