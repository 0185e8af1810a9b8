#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <QStringList>
#include <functional>

class Tframeedit;

// Search and replace over the current editor frame. The state lives as long as
// the plug-in is loaded, so every window and tab shares the last search.
namespace EditorSearch {

struct State {
  bool backwards = false;
  bool caseSensitive = false;
  bool fromCursor = false;
  bool selectedOnly = false;
  bool wholeWords = false;
  QString searchText;
  QStringList searchHistory;
  QString replaceText;
  QStringList replaceHistory;
  // Take the word at the caret as the first search text when nothing is selected.
  bool takeWordAtCaret = false;
  // The manager window's own from-cursor flag: find next goes on from the caret
  // once a search ran. It holds only for the window that set it, so every new
  // manager window starts from the top again.
  bool searchFromCaret = false;
  QPointer<QWidget> searchWindow;
};

State& GetState();
// Back to a fresh state (a new plug-in load; tests).
void ResetState();

// The search dialog, then the search.
void Find(Tframeedit* frame, QWidget* parent);
// The replace dialog, then replacing with confirmation of each match.
void Replace(Tframeedit* frame, QWidget* parent);
// Repeats the last search, forwards or backwards as stored.
void FindNext(Tframeedit* frame);

// Runs the stored search (replace: replace every match, asking first) and
// answers the number of matches found; none gives a beep.
int SearchReplace(Tframeedit* frame, bool replace, bool backwards);

// Tests hear the beep through this instead of the speaker; empty = QApplication::beep.
void SetBeepHook(std::function<void()> hook);

}  // namespace EditorSearch
