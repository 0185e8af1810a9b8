#pragma once

#include <QByteArray>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class QsciScintilla;
class QTimer;
class ScriptProposals;
class CompletionPopup;

// One tab of the script manager: the code editor, the tab's file name and the
// error-line mark, with completion, parameter hints and bookmarks.
class Tframeedit : public QWidget {
  Q_OBJECT
public:
  explicit Tframeedit(QWidget* parent = nullptr);
  ~Tframeedit() override;

  QsciScintilla* SynEdit1() const { return synEdit1_; }

  // 8-bit local path; empty for an unsaved text.
  void SetFileName(const QByteArray& fileName);
  const QByteArray& FileName() const { return fileName_; }
  // "새 문서" or the file name without folder.
  QString Caption() const;

  // 1-based, -1 when none.
  int ErrorLine() const;
  void SetErrorLine(int line);
  void ClearErrorLine();

  // Not owned; may be null (no completion then).
  void SetProposals(const ScriptProposals* proposals);

  // Bookmarks 0-9: set at the caret line and column, go back there.
  void SetBookmark(int n);
  void GotoBookmark(int n);
  // 1-based line of bookmark n, -1 when not set.
  int BookmarkLine(int n) const;

  // Caret as the user sees it: 1-based line and character column.
  int CaretLine() const;
  int CaretColumn() const;
  // Moves the caret to a 1-based line and character column.
  void SetCaret(int line, int column);

  bool IsModified() const;
  void SetModified(bool modified);

  // Completion (Ctrl+Space, or "." and a pause) and parameter hint (Ctrl+Shift+Space,
  // or "(" and a pause).
  void ShowCompletion();
  void ShowParameterHint();
  void CloseCompletion();
  // The pause after "." or "(" before the list or hint opens.
  static constexpr int kPopupDelayMs = 500;

  // What the open list shows: each item with its bold part in "\style{+B}…\style{-B}";
  // empty when closed.
  QStringList CompletionItems() const;
  bool CompletionVisible() const;
  QWidget* CompletionWidget() const;
  // Inserts the visible item at `row`, as Enter does on it.
  void AcceptCompletion(int row);
  // The hint shown by the last ShowParameterHint (empty when none was shown).
  QString ParameterHintText() const { return hintText_; }
  bool ParameterHintVisible() const;

  // For window tests: where a click lands in the gutter of a 1-based line
  // (viewport coordinates of SynEdit1), and whether the error mark is drawn there.
  QPoint GutterPoint(int line) const;
  bool ErrorMarkShown(int line) const;

signals:
  void modificationChanged(bool modified);
  void caretMoved(int line, int column);
  // The editor's context menu is wanted at globalPos (the manager window's
  // editor menu, not the editor component's own).
  void editorMenuRequested(const QPoint& globalPos);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void hideEvent(QHideEvent* event) override;

private:
  void OnCharAdded(int ch);
  void OnMarginClicked(int margin, int line);
  void RefreshCompletion();
  void CloseHintWhenLeft();
  void DropMarksOfDeletedLines(long position, long length);
  QString LineTextBeforeCaret() const;
  int TokenStartPosition() const;

  QsciScintilla* synEdit1_ = nullptr;
  QByteArray fileName_;
  int errorLine_ = -1;
  int errorHandle_ = -1;
  int bookmarkHandles_[10];
  int bookmarkColumns_[10];
  const ScriptProposals* proposals_ = nullptr;
  QTimer* completionTimer_ = nullptr;
  QTimer* hintTimer_ = nullptr;
  CompletionPopup* popup_ = nullptr;
  QStringList allItems_;
  int completionStart_ = -1;
  QString hintText_;
  // Where the shown hint's call starts; the hint closes when the caret leaves it.
  long hintStart_ = -1;
};
