/*
 * Runs find and replace in the script editor's Scintilla widget, keeping options, texts and
 * histories in one process-wide State. Find and Replace seed a dialog from State, write the
 * accepted choices back and run the first search; FindNext reuses State directly. SearchReplace
 * walks the matches with findFirst, within the selection or the whole document, asking about each
 * one through a confirm dialog made on first need until Replace All is chosen. All replacements
 * form one undo action, and a search that finds nothing beeps through a hook that can be replaced.
 */
#include "EditorSearch.h"

#include "TConfirmReplaceDialog.h"
#include "TTextReplaceDialog.h"
#include "TTextSearchDialog.h"
#include "Tframeedit.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <memory>

namespace EditorSearch {

namespace {

// Empty by default, in which case Beep falls back to QApplication::beep; SetBeepHook replaces it.
std::function<void()>& BeepHook() {
  static std::function<void()> hook;
  return hook;
}

void Beep() {
  if (BeepHook())
    BeepHook()();
  else
    QApplication::beep();
}

long Send(QsciScintilla* e, unsigned int msg, unsigned long w = 0, long l = 0) {
  return e->SendScintilla(msg, w, l);
}

// The selection when it lies on one line, else the kept text (or the word at the caret).
QString FirstSearchText(QsciScintilla* e) {
  State& state = GetState();
  if (e->hasSelectedText()) {
    int lineFrom = 0, indexFrom = 0, lineTo = 0, indexTo = 0;
    e->getSelection(&lineFrom, &indexFrom, &lineTo, &indexTo);
    // A selection that spans lines is not offered as the search text.
    if (lineFrom == lineTo)
      return e->selectedText();
  }
  if (state.takeWordAtCaret) {
    int line = 0, index = 0;
    e->getCursorPosition(&line, &index);
    return e->wordAtLineIndex(line, index);
  }
  return state.searchText;
}

void ShowDialog(Tframeedit* frame, QWidget* parent, bool replace) {
  if (!frame)
    return;
  QsciScintilla* e = frame->SynEdit1();
  State& state = GetState();
  std::unique_ptr<TTextSearchDialog> dialog;
  if (replace) {
    // The static_cast further down relies on this branch having made a TTextReplaceDialog.
    auto* r = new TTextReplaceDialog(parent);
    r->SetReplaceTextHistory(state.replaceHistory);
    r->SetReplaceText(state.replaceText);
    dialog.reset(r);
  } else {
    dialog.reset(new TTextSearchDialog(parent));
  }
  dialog->SetSearchBackwards(state.backwards);
  dialog->SetSearchCaseSensitive(state.caseSensitive);
  dialog->SetSearchFromCursor(state.fromCursor);
  dialog->SetSearchInSelectionOnly(state.selectedOnly);
  dialog->SetSearchWholeWords(state.wholeWords);
  dialog->SetSearchTextHistory(state.searchHistory);
  dialog->SetSearchText(FirstSearchText(e));
  // On cancel, State stays as it was.
  if (dialog->Execute() != QDialog::Accepted)
    return;
  state.selectedOnly = dialog->SearchInSelectionOnly();
  state.wholeWords = dialog->SearchWholeWords();
  state.caseSensitive = dialog->SearchCaseSensitive();
  state.fromCursor = dialog->SearchFromCursor();
  state.backwards = dialog->SearchBackwards();
  state.searchText = dialog->SearchText();
  state.searchHistory = dialog->SearchTextHistory();
  if (replace) {
    auto* r = static_cast<TTextReplaceDialog*>(dialog.get());
    state.replaceText = r->ReplaceText();
    state.replaceHistory = r->ReplaceTextHistory();
  }
  dialog.reset();
  // The first search starts at the caret only when "from cursor" was chosen; after it,
  // searchFromCaret is true, so FindNext goes on from the match.
  state.searchFromCaret = state.fromCursor;
  // Continuing from the caret is tied to this window; in another window, FindNext starts at the
  // edge of the scope.
  state.searchWindow = frame->window();
  if (!state.searchText.isEmpty()) {
    SearchReplace(frame, replace, state.backwards);
    state.searchFromCaret = true;
  }
}

// Asks about the match that is selected now; the dialog is made on first need.
TConfirmReplaceDialog::Answer Confirm(QsciScintilla* e, std::unique_ptr<TConfirmReplaceDialog>& dialog,
                                      const QString& searchText) {
  // The dialog takes the editor's window as parent and is reused for the later matches of the same
  // call.
  if (!dialog)
    dialog = std::make_unique<TConfirmReplaceDialog>(e->window());
  QWidget* area = e->viewport();
  // The dialog is placed by the match: the x and y of the selection start in global coordinates,
  // with the bottom one line height lower, inside the editor's visible area.
  const long start = Send(e, QsciScintillaBase::SCI_GETSELECTIONSTART);
  const long line = Send(e, QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(start));
  const QPoint at = area->mapToGlobal(QPoint(int(Send(e, QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, start)),
                                             int(Send(e, QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, start))));
  const int lineHeight = int(Send(e, QsciScintillaBase::SCI_TEXTHEIGHT, static_cast<unsigned long>(line)));
  const QRect editorRect(area->mapToGlobal(QPoint(0, 0)), area->size());
  dialog->PrepareShow(editorRect, at.x(), at.y(), at.y() + lineHeight, searchText);
  return dialog->Ask();
}

}  // namespace

State& GetState() {
  static State state;
  return state;
}

// Restores every search option, text and history to its default.
void ResetState() { GetState() = State(); }

void Find(Tframeedit* frame, QWidget* parent) { ShowDialog(frame, parent, false); }
void Replace(Tframeedit* frame, QWidget* parent) { ShowDialog(frame, parent, true); }

void FindNext(Tframeedit* frame) {
  if (frame)
    SearchReplace(frame, false, GetState().backwards);
}

void SetBeepHook(std::function<void()> hook) { BeepHook() = std::move(hook); }

// Returns the number of matches found; during a replace this also counts matches that were skipped
// or already equal to the replacement.
int SearchReplace(Tframeedit* frame, bool replace, bool backwards) {
  QsciScintilla* e = frame->SynEdit1();
  const State& state = GetState();
  const QString searchText = state.searchText;
  const QString replaceText = state.replaceText;

  // All positions below are Scintilla's own (UTF-8 bytes); they are only handed
  // back to it, never counted against QString lengths.
  const long selStart = Send(e, QsciScintillaBase::SCI_GETSELECTIONSTART);
  const long selEnd = Send(e, QsciScintillaBase::SCI_GETSELECTIONEND);
  // The selection limits the scope only when the option is set and the selection is not empty.
  const bool selectedOnly = state.selectedOnly && selEnd > selStart;
  long scopeStart = 0;
  long scopeEnd = Send(e, QsciScintillaBase::SCI_GETLENGTH);
  long current = 0;
  if (selectedOnly) {
    scopeStart = selStart;
    scopeEnd = selEnd;
    current = backwards ? scopeEnd : scopeStart;
  } else if (state.searchFromCaret && state.searchWindow == frame->window()) {
    current = Send(e, QsciScintillaBase::SCI_GETCURRENTPOS);
  } else {
    current = backwards ? scopeEnd : scopeStart;
  }

  int found = 0;
  bool prompt = replace;
  std::unique_ptr<TConfirmReplaceDialog> confirm;
  if (replace)
    e->beginUndoAction();
  while (!searchText.isEmpty()) {
    const long anchorBefore = Send(e, QsciScintillaBase::SCI_GETANCHOR);
    const long caretBefore = Send(e, QsciScintillaBase::SCI_GETCURRENTPOS);
    int line = 0, index = 0;
    // findFirst takes a line and index, so the byte position is converted first.
    e->lineIndexFromPosition(int(current), &line, &index);
    // Never wraps: a replacement that contains the search text must not be found again.
    if (!e->findFirst(searchText, false, state.caseSensitive, state.wholeWords, false, !backwards, line,
                      index, true))
      break;
    const long matchStart = Send(e, QsciScintillaBase::SCI_GETSELECTIONSTART);
    const long matchEnd = Send(e, QsciScintillaBase::SCI_GETSELECTIONEND);
    // A match outside the scope restores the previous selection and stops; in selection mode, a
    // match past selEnd is undone this way.
    if (matchStart < scopeStart || matchEnd > scopeEnd) {
      Send(e, QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(anchorBefore), caretBefore);
      break;
    }
    ++found;
    if (!replace) {
      // The caret goes where the next search in this direction starts.
      if (backwards)
        Send(e, QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(matchEnd), matchStart);
      break;
    }
    // Text that already equals the replacement is counted but passed over without a prompt, which
    // ends the loop when the replacement equals the search text.
    if (e->selectedText() == replaceText) {
      current = backwards ? matchStart : matchEnd;
      continue;
    }
    if (prompt) {
      const TConfirmReplaceDialog::Answer answer = Confirm(e, confirm, searchText);
      if (answer == TConfirmReplaceDialog::Cancel)
        break;
      if (answer == TConfirmReplaceDialog::Skip) {
        current = backwards ? matchStart : matchEnd;
        continue;
      }
      // After Replace All nothing more is asked, but this match is still replaced.
      if (answer == TConfirmReplaceDialog::ReplaceAll)
        prompt = false;
    }
    e->replace(replaceText);
    const long newEnd = Send(e, QsciScintillaBase::SCI_GETSELECTIONEND);
    // The scope end moves by the change in length: replacing the 3 bytes "foo" with the 5 bytes
    // "hello" adds 2, so the scope still covers the same text.
    scopeEnd += newEnd - matchEnd;
    // Going forward resumes after the inserted text, so it is never searched again.
    current = backwards ? matchStart : newEnd;
  }
  if (replace)
    e->endUndoAction();

  if (found == 0) {
    Beep();
    // With nothing found, the selection collapses to its original end when searching forward or to
    // its start when searching backward.
    const long to = backwards ? selStart : selEnd;
    Send(e, QsciScintillaBase::SCI_SETEMPTYSELECTION, static_cast<unsigned long>(to));
  }
  return found;
}

}  // namespace EditorSearch
