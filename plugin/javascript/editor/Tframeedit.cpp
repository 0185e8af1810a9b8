/*
 * Wraps a QsciScintilla editor with a JavaScript lexer, ten numbered bookmarks and one error line,
 * all held as Scintilla markers tracked by handle. Typing "." or "(" starts single-shot timers.
 * ShowCompletion picks the word before the dot and loads its items from the ScriptProposals set
 * through SetProposals; RefreshCompletion filters them on each keystroke and places the popup;
 * AcceptCompletion replaces the typed token. ShowParameterHint shows a call tip found the same
 * way. An event filter on the editor and its viewport routes keys to the open popup and closes it
 * on focus loss, wheel or click. Deletions drop the marks of the lines they remove.
 */
#include "Tframeedit.h"

#include "ScriptProposals.h"

#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>
#include <Qsci/qscilexerjavascript.h>
#include <Qsci/qsciscintilla.h>

#include <QAbstractTextDocumentLayout>
#include <QFileInfo>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Markers 0-9 are the bookmarks of the same number.
constexpr int kErrorMarker = 10;
// The symbol margin shows the bookmarks and the error mark; the number margin shows line numbers;
// clicks on either reach OnMarginClicked.
constexpr int kSymbolMargin = 0;
constexpr int kNumberMargin = 1;
constexpr int kListWidth = 400;
constexpr int kListRows = 8;
// Each popup row stores its bold range for the delegate and the unstyled item for accepting and
// listing.
constexpr int kBoldStartRole = Qt::UserRole;
constexpr int kBoldLengthRole = Qt::UserRole + 1;
constexpr int kRawItemRole = Qt::UserRole + 2;

// Characters that end a completion token: the backward walk from the caret stops at one, and
// typing one closes the list.
bool IsTokenEnd(QChar c) {
  return c == QLatin1Char('(') || c == QLatin1Char(')') || c == QLatin1Char('[') ||
         c == QLatin1Char(']') || c == QLatin1Char('.') || c == QLatin1Char(' ') ||
         c == QLatin1Char('\t');
}

// Only ASCII letters count, so the word before "obj2." is empty and gets the "null" section.
bool IsAsciiLetter(QChar c) {
  return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
         (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// The run of ASCII letters that ends just before index `end` of `line`, lower-cased.
QString LettersBefore(const QString& line, qsizetype end) {
  qsizetype start = end;
  // For "x = Math" with end 8 the walk stops at the blank and answers "math".
  while (start > 0 && IsAsciiLetter(line.at(start - 1)))
    --start;
  return line.mid(start, end - start).toLower();
}

QPixmap ErrorPixmap() {
  QPixmap pm(11, 11);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QColor(0x80, 0, 0));
  p.setBrush(QColor(0xE0, 0x20, 0x20));
  const QPointF arrow[] = {{1, 3}, {5, 3}, {5, 0.5}, {10, 5.5}, {5, 10.5}, {5, 8}, {1, 8}};
  p.drawPolygon(arrow, 7);
  return pm;
}

QPixmap BookmarkPixmap(int n) {
  QPixmap pm(11, 11);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setPen(QColor(0x20, 0x40, 0x80));
  p.setBrush(QColor(0xC8, 0xDC, 0xFF));
  p.drawRect(0, 0, 10, 10);
  QFont f = p.font();
  f.setPixelSize(9);
  f.setBold(true);
  p.setFont(f);
  p.drawText(QRect(0, 0, 11, 11), Qt::AlignCenter, QString::number(n));
  return pm;
}

// Paints an item with its bold part, which QScintilla's own list cannot do.
class BoldPartDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    // The item is first drawn with its text removed, so the background, selection and focus come
    // from the style. The text is then drawn by hand in up to three runs, each moving x on by its
    // own width, so only the middle run is bold.
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QString text = opt.text;
    opt.text.clear();
    opt.widget->style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

    const int start = index.data(kBoldStartRole).toInt();
    const int length = index.data(kBoldLengthRole).toInt();
    QFont bold = opt.font;
    bold.setBold(true);
    const QColor colour = opt.palette.color(
        QPalette::Normal, opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text);
    painter->save();
    painter->setPen(colour);
    const QRect r = opt.rect.adjusted(3, 0, -3, 0);
    int x = r.left();
    auto draw = [&](const QString& part, const QFont& font) {
      if (part.isEmpty())
        return;
      painter->setFont(font);
      painter->drawText(QRect(x, r.top(), r.right() - x, r.height()), Qt::AlignVCenter | Qt::AlignLeft, part);
      x += QFontMetrics(font).horizontalAdvance(part);
    };
    // A start below zero from BoldRange means the item has no bold part.
    if (start < 0) {
      draw(text, opt.font);
    } else {
      draw(text.left(start), opt.font);
      draw(text.mid(start, length), bold);
      draw(text.mid(start + length), opt.font);
    }
    painter->restore();
  }
};

}  // namespace

// The completion list: a window of its own that never takes the focus, so typing
// goes on in the editor while it filters.
class CompletionPopup : public QListWidget {
public:
  CompletionPopup() : QListWidget(nullptr) {
    setObjectName(QStringLiteral("scpDemo"));
    // Tool-window flags plus no focus keep the keyboard in the editor; the popup's keys arrive
    // through eventFilter.
    setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setItemDelegate(new BoldPartDelegate(this));
    setUniformItemSizes(true);
  }
};

Tframeedit::Tframeedit(QWidget* parent) : QWidget(parent) {
  // A handle of -1 marks an empty bookmark slot.
  for (int i = 0; i < 10; ++i) {
    bookmarkHandles_[i] = -1;
    bookmarkColumns_[i] = 0;
  }
  synEdit1_ = new QsciScintilla(this);
  synEdit1_->setObjectName(QStringLiteral("SynEdit1"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(synEdit1_);

  synEdit1_->setUtf8(true);
  // Cell heights of 13 and 11 pixels at 96 dpi; Scintilla takes point sizes only.
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  // 72/96 = 0.75 points per pixel, so 13 px gives 9.75 pt and the gutter's 11 px gives 8.25 pt.
  font.setPointSizeF(13 * 0.75);
  auto* lexer = new QsciLexerJavaScript(synEdit1_);
  lexer->setDefaultFont(font);
  // Style -1 applies the font to every lexer style, so all tokens share one cell size.
  lexer->setFont(font, -1);
  synEdit1_->setLexer(lexer);
  synEdit1_->setFont(font);
  // The horizontal scroll bar follows the longest line instead of a fixed width.
  synEdit1_->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTH, 1UL);
  synEdit1_->SendScintilla(QsciScintillaBase::SCI_SETSCROLLWIDTHTRACKING, 1UL);
  synEdit1_->setIndentationsUseTabs(true);
  synEdit1_->setTabIndents(false);
  synEdit1_->setAutoIndent(true);
  // Ctrl+U belongs to the manager window (show the script list), not to lower-casing.
  if (QsciCommand* lower = synEdit1_->standardCommands()->boundTo(QKeyCombination(Qt::CTRL | Qt::Key_U).toCombined()))
    lower->setKey(0);
  synEdit1_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(synEdit1_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { emit editorMenuRequested(synEdit1_->viewport()->mapToGlobal(pos)); });
  // QScintilla's own completion and call tips are off; this class shows its own list and sends
  // call tips directly.
  synEdit1_->setAutoCompletionSource(QsciScintilla::AcsNone);
  synEdit1_->setCallTipsStyle(QsciScintilla::CallTipsNone);

  QFont gutterFont = font;
  gutterFont.setPointSizeF(11 * 0.75);
  synEdit1_->setMarginsFont(gutterFont);
  synEdit1_->setMarginType(kSymbolMargin, QsciScintilla::SymbolMargin);
  synEdit1_->setMarginWidth(kSymbolMargin, 19);
  // (1 << 11) - 1 = 0x7FF lets markers 0 to 10 show here: the ten bookmarks and the error mark.
  synEdit1_->setMarginMarkerMask(kSymbolMargin, (1 << (kErrorMarker + 1)) - 1);
  synEdit1_->setMarginSensitivity(kSymbolMargin, true);
  synEdit1_->setMarginType(kNumberMargin, QsciScintilla::NumberMargin);
  // The width of "00000" leaves room for five-digit line numbers.
  synEdit1_->setMarginWidth(kNumberMargin, QStringLiteral("00000"));
  // Mask 0 keeps every marker out of the number margin.
  synEdit1_->setMarginMarkerMask(kNumberMargin, 0);
  synEdit1_->setMarginSensitivity(kNumberMargin, true);
  for (int n = 0; n < 10; ++n)
    synEdit1_->markerDefine(BookmarkPixmap(n), n);
  synEdit1_->markerDefine(ErrorPixmap(), kErrorMarker);

  // Both timers are single-shot: each trigger character restarts one, and any other key stops both
  // in eventFilter.
  completionTimer_ = new QTimer(this);
  completionTimer_->setSingleShot(true);
  completionTimer_->setInterval(kPopupDelayMs);
  connect(completionTimer_, &QTimer::timeout, this, &Tframeedit::ShowCompletion);
  hintTimer_ = new QTimer(this);
  hintTimer_->setSingleShot(true);
  hintTimer_->setInterval(kPopupDelayMs);
  connect(hintTimer_, &QTimer::timeout, this, &Tframeedit::ShowParameterHint);

  // The popup has no parent so it can be a window of its own, which is why the destructor deletes
  // it.
  popup_ = new CompletionPopup();
  connect(popup_, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { AcceptCompletion(popup_->row(item)); });

  connect(synEdit1_, &QsciScintilla::modificationChanged, this, &Tframeedit::modificationChanged);
  // The line and index arrive 0-based and caretMoved reports them 1-based.
  connect(synEdit1_, &QsciScintilla::cursorPositionChanged, this, [this](int line, int index) {
    if (popup_->isVisible())
      RefreshCompletion();
    CloseHintWhenLeft();
    emit caretMoved(line + 1, index + 1);
  });
  connect(synEdit1_, &QsciScintillaBase::SCN_CHARADDED, this, &Tframeedit::OnCharAdded);
  // This runs before the text is removed, while the positions of the doomed lines are still valid.
  connect(synEdit1_, &QsciScintillaBase::SCN_MODIFIED, this,
          [this](int position, int type, const char*, int length, int, int, int, int, int, int) {
            if (type & QsciScintillaBase::SC_MOD_BEFOREDELETE)
              DropMarksOfDeletedLines(position, length);
          });
  connect(synEdit1_, &QsciScintilla::marginClicked, this,
          [this](int margin, int line, Qt::KeyboardModifiers) { OnMarginClicked(margin, line); });
  setFocusProxy(synEdit1_);
  // The editor is watched for keys and focus, the viewport for wheel and mouse presses.
  synEdit1_->installEventFilter(this);
  synEdit1_->viewport()->installEventFilter(this);
}

Tframeedit::~Tframeedit() { delete popup_; }

void Tframeedit::SetFileName(const QByteArray& fileName) { fileName_ = fileName; }

QString Tframeedit::Caption() const {
  // Without a file name the caption is a fixed text; otherwise it is the base name decoded with
  // the local file-name encoding.
  if (fileName_.isEmpty())
    return QStringLiteral("새 문서");
  return QFileInfo(QFile::decodeName(fileName_)).fileName();
}

// The line is 1-based and zero or less only clears. A line past the end gets no mark but is still
// stored, so ErrorLine reports it. The caret moves to column 1 of the line unless it is already
// there.
void Tframeedit::SetErrorLine(int line) {
  if (errorHandle_ >= 0)
    synEdit1_->markerDeleteHandle(errorHandle_);
  errorHandle_ = -1;
  errorLine_ = line;
  if (line <= 0)
    return;
  if (line - 1 < synEdit1_->lines())
    errorHandle_ = synEdit1_->markerAdd(line - 1, kErrorMarker);
  if (line != CaretLine()) {
    synEdit1_->setCursorPosition(line - 1, 0);
    synEdit1_->ensureLineVisible(line - 1);
  }
}

int Tframeedit::ErrorLine() const {
  // The mark travels with its line while the text is edited.
  if (errorHandle_ >= 0) {
    const int line = int(synEdit1_->SendScintilla(QsciScintillaBase::SCI_MARKERLINEFROMHANDLE,
                                                  static_cast<unsigned long>(errorHandle_)));
    if (line >= 0)
      return line + 1;
  }
  // Reached when there is no mark, for a line past the end, or when Scintilla no longer knows the
  // handle.
  return errorLine_;
}

void Tframeedit::ClearErrorLine() {
  if (errorHandle_ >= 0)
    synEdit1_->markerDeleteHandle(errorHandle_);
  errorHandle_ = -1;
  errorLine_ = -1;
}

// A click in either margin on the error line removes the error.
void Tframeedit::OnMarginClicked(int, int line) {
  if (ErrorLine() > 0 && line + 1 == ErrorLine())
    ClearErrorLine();
}

void Tframeedit::DropMarksOfDeletedLines(long position, long length) {
  // Scintilla would move the marks of deleted lines onto the line that is left,
  // so a new text would gather every bookmark and the error mark on line 1.
  const long end = position + length;
  const long docLength = synEdit1_->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
  auto deleted = [&](int handle) {
    if (handle < 0)
      return false;
    const long line = synEdit1_->SendScintilla(QsciScintillaBase::SCI_MARKERLINEFROMHANDLE, static_cast<unsigned long>(handle));
    if (line < 0)
      return true;
    const long start = synEdit1_->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
    const long next = line + 1 < synEdit1_->lines()
                          ? synEdit1_->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line + 1))
                          : docLength;
    return start >= position && next <= end;
  };
  for (int& handle : bookmarkHandles_)
    if (deleted(handle)) {
      synEdit1_->markerDeleteHandle(handle);
      handle = -1;
    }
  if (deleted(errorHandle_))
    ClearErrorLine();
}

void Tframeedit::SetProposals(const ScriptProposals* proposals) { proposals_ = proposals; }

void Tframeedit::SetBookmark(int n) {
  // Numbers outside 0 to 9 are ignored; setting a number again moves its mark. The column is
  // stored separately because a marker only knows its line.
  if (n < 0 || n > 9)
    return;
  if (bookmarkHandles_[n] >= 0)
    synEdit1_->markerDeleteHandle(bookmarkHandles_[n]);
  int line = 0, index = 0;
  synEdit1_->getCursorPosition(&line, &index);
  bookmarkHandles_[n] = synEdit1_->markerAdd(line, n);
  bookmarkColumns_[n] = index;
}

int Tframeedit::BookmarkLine(int n) const {
  // Answers the 1-based line where the mark has moved to, or -1 when bookmark n is not set.
  if (n < 0 || n > 9 || bookmarkHandles_[n] < 0)
    return -1;
  const int line = int(synEdit1_->SendScintilla(QsciScintillaBase::SCI_MARKERLINEFROMHANDLE,
                                                static_cast<unsigned long>(bookmarkHandles_[n])));
  return line < 0 ? -1 : line + 1;
}

void Tframeedit::GotoBookmark(int n) {
  const int line = BookmarkLine(n);
  if (line <= 0)
    return;
  // The stored column is 0-based, while SetCaret takes 1-based values.
  SetCaret(line, bookmarkColumns_[n] + 1);
  synEdit1_->ensureLineVisible(line - 1);
}

int Tframeedit::CaretLine() const {
  int line = 0, index = 0;
  synEdit1_->getCursorPosition(&line, &index);
  return line + 1;
}

int Tframeedit::CaretColumn() const {
  int line = 0, index = 0;
  synEdit1_->getCursorPosition(&line, &index);
  return index + 1;
}

void Tframeedit::SetCaret(int line, int column) {
  if (line < 1)
    return;
  // The line is clamped to the last line, so 100 in a 20-line text gives index 19; the column is
  // clamped below as well.
  const int l = qMin(line - 1, qMax(0, synEdit1_->lines() - 1));
  // Never past the end of the line: a longer index would run into the next line.
  int endLine = 0, endIndex = 0;
  synEdit1_->lineIndexFromPosition(
      int(synEdit1_->SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(l))),
      &endLine, &endIndex);
  synEdit1_->setCursorPosition(l, qBound(0, column - 1, endIndex));
}

bool Tframeedit::IsModified() const { return synEdit1_->isModified(); }
void Tframeedit::SetModified(bool modified) { synEdit1_->setModified(modified); }

QString Tframeedit::LineTextBeforeCaret() const {
  // Scintilla positions are used to cut the current line from its start up to the caret.
  const long caret = synEdit1_->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
  const long line = synEdit1_->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(caret));
  const long start = synEdit1_->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
  return synEdit1_->text(int(start), int(caret));
}

int Tframeedit::TokenStartPosition() const {
  // Walk back by characters, not bytes: the line may hold Korean text.
  long pos = synEdit1_->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
  const long line = synEdit1_->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(pos));
  const long lineStart = synEdit1_->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line));
  while (pos > lineStart) {
    const long before = synEdit1_->SendScintilla(QsciScintillaBase::SCI_POSITIONBEFORE, static_cast<unsigned long>(pos));
    const QString ch = synEdit1_->text(int(before), int(pos));
    if (ch.size() == 1 && IsTokenEnd(ch.at(0)))
      break;
    pos = before;
  }
  return int(pos);
}

void Tframeedit::ShowCompletion() {
  // Stopping the timer keeps a Ctrl+Space call and a pending timer from both running.
  completionTimer_->stop();
  if (!proposals_)
    return;
  const int tokenStart = TokenStartPosition();
  const long caret = synEdit1_->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
  const QString before = LineTextBeforeCaret();
  // The word ends just before the character in front of the typed string: the ".".
  const qsizetype typed = synEdit1_->text(tokenStart, int(caret)).size();
  const qsizetype end = before.size() - typed - 1;
  const QString word = end > 0 ? LettersBefore(before, end) : QString();
  allItems_ = proposals_->ItemList(word);
  if (allItems_.isEmpty()) {
    CloseCompletion();
    return;
  }
  // The token start anchors every later refresh and the replacement on accept.
  completionStart_ = tokenStart;
  RefreshCompletion();
}

void Tframeedit::RefreshCompletion() {
  const long caret = synEdit1_->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
  // The list closes once the caret goes before the token start or onto another line.
  if (completionStart_ < 0 || caret < completionStart_ ||
      synEdit1_->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(caret)) !=
          synEdit1_->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION,
                                   static_cast<unsigned long>(completionStart_))) {
    CloseCompletion();
    return;
  }
  const QString typed = synEdit1_->text(completionStart_, int(caret));
  for (QChar c : typed)
    if (IsTokenEnd(c)) {
      CloseCompletion();
      return;
    }
  popup_->clear();
  for (const QString& item : allItems_) {
    // An item stays when its inserted text begins with the typed text, regardless of case: "to"
    // keeps "String toUpper(a: int)". Empty typed text keeps every item.
    if (!typed.isEmpty() && !ScriptProposals::InsertText(item).startsWith(typed, Qt::CaseInsensitive))
      continue;
    auto* row = new QListWidgetItem(item, popup_);
    const auto [start, length] = ScriptProposals::BoldRange(item);
    row->setData(kBoldStartRole, start);
    row->setData(kBoldLengthRole, length);
    row->setData(kRawItemRole, item);
  }
  if (popup_->count() == 0) {
    CloseCompletion();
    return;
  }
  popup_->setCurrentRow(0);
  const QWidget* vp = synEdit1_->viewport();
  // The popup goes under the token's first character: its viewport point plus one line height,
  // mapped to the screen. The height is the number of rows, at most 8, times the row height plus
  // the frame: 20 items at 16 px with a 1 px frame give 130.
  const int x = int(synEdit1_->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, long(completionStart_)));
  const int y = int(synEdit1_->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, long(completionStart_)));
  const int lineHeight = int(synEdit1_->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0UL));
  const int rowHeight = qMax(popup_->sizeHintForRow(0), 1);
  const int rows = qMin(int(popup_->count()), kListRows);
  popup_->resize(kListWidth, rows * rowHeight + 2 * popup_->frameWidth());
  popup_->move(vp->mapToGlobal(QPoint(x, y + lineHeight)));
  popup_->show();
}

void Tframeedit::CloseCompletion() {
  // A start of -1 makes any later refresh close at once.
  completionStart_ = -1;
  popup_->hide();
  popup_->clear();
}

bool Tframeedit::CompletionVisible() const { return popup_->isVisible(); }
QWidget* Tframeedit::CompletionWidget() const { return popup_; }

QStringList Tframeedit::CompletionItems() const {
  QStringList out;
  if (!popup_->isVisible())
    return out;
  // The visible rows are answered in their styled form, with bold markers.
  for (int i = 0; i < popup_->count(); ++i)
    out << ScriptProposals::StyledItem(popup_->item(i)->data(kRawItemRole).toString());
  return out;
}

void Tframeedit::AcceptCompletion(int row) {
  // A hidden list or an invalid row only closes the list.
  if (!popup_->isVisible() || row < 0 || row >= popup_->count()) {
    CloseCompletion();
    return;
  }
  const QString insert = ScriptProposals::InsertText(popup_->item(row)->data(kRawItemRole).toString());
  const long caret = synEdit1_->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
  // The caret and token start are read before CloseCompletion resets the start to -1.
  const int start = completionStart_;
  CloseCompletion();
  // One undo step covers both the replacement and the removal of a doubled "(".
  synEdit1_->beginUndoAction();
  synEdit1_->SendScintilla(QsciScintillaBase::SCI_SETSEL, static_cast<unsigned long>(start), caret);
  synEdit1_->replaceSelectedText(insert);
  // "name(" right before an existing "(" would leave "((".
  if (insert.endsWith(QLatin1Char('('))) {
    // For "Math.a(x)" with the caret after "a", choosing "abs(" gives "Math.abs((x)" with the
    // caret after the first "(", and the second one is deleted.
    const long pos = synEdit1_->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    const long after = synEdit1_->SendScintilla(QsciScintillaBase::SCI_POSITIONAFTER, static_cast<unsigned long>(pos));
    if (synEdit1_->text(int(pos), int(after)) == QLatin1String("("))
      synEdit1_->SendScintilla(QsciScintillaBase::SCI_DELETERANGE, static_cast<unsigned long>(pos), after - pos);
  }
  synEdit1_->endUndoAction();
}

void Tframeedit::ShowParameterHint() {
  hintTimer_->stop();
  hintText_.clear();
  if (!proposals_)
    return;
  const QString before = LineTextBeforeCaret();
  if (before.isEmpty())
    return;
  // The method name runs from the nearest "." to the character before the caret.
  const qsizetype dot = before.lastIndexOf(QLatin1Char('.'), before.size() - 1);
  if (dot < 0)
    return;
  const QString method = before.mid(dot + 1, before.size() - 1 - (dot + 1));
  const QString word = LettersBefore(before, dot);
  const QString hint = proposals_->ParameterHint(word, method);
  if (hint.isEmpty())
    return;
  hintText_ = hint;
  const long caret = synEdit1_->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
  // The caret is recorded so CloseHintWhenLeft can tell when it leaves the call.
  hintStart_ = caret;
  synEdit1_->SendScintilla(QsciScintillaBase::SCI_CALLTIPSHOW, static_cast<uintptr_t>(caret),
                           hint.toUtf8().constData());
}

bool Tframeedit::ParameterHintVisible() const {
  return synEdit1_->SendScintilla(QsciScintillaBase::SCI_CALLTIPACTIVE) != 0;
}

void Tframeedit::CloseHintWhenLeft() {
  // The tip closes once Scintilla has hidden it, or the caret goes before its start or onto
  // another line; a start of -1 ends the checks.
  if (hintStart_ < 0)
    return;
  const long caret = synEdit1_->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
  const auto lineOf = [this](long pos) {
    return synEdit1_->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(pos));
  };
  if (!ParameterHintVisible() || caret < hintStart_ || lineOf(caret) != lineOf(hintStart_)) {
    synEdit1_->SendScintilla(QsciScintillaBase::SCI_CALLTIPCANCEL);
    hintStart_ = -1;
  }
}

void Tframeedit::OnCharAdded(int ch) {
  // "." schedules the list, "(" schedules the hint, and ")" closes an open hint at once.
  if (ch == '.') {
    completionTimer_->start();
  } else if (ch == '(') {
    hintTimer_->start();
  } else if (ch == ')' && hintStart_ >= 0) {
    synEdit1_->SendScintilla(QsciScintillaBase::SCI_CALLTIPCANCEL);
    hintStart_ = -1;
  }
  if (popup_->isVisible())
    RefreshCompletion();
}

void Tframeedit::hideEvent(QHideEvent* event) {
  // A list left open would float over whatever tab comes next.
  CloseCompletion();
  QWidget::hideEvent(event);
}

QPoint Tframeedit::GutterPoint(int line) const {
  const long pos = synEdit1_->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE,
                                            static_cast<unsigned long>(qMax(0, line - 1)));
  const int y = int(synEdit1_->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, pos));
  const int h = int(synEdit1_->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0UL));
  return {synEdit1_->marginWidth(kSymbolMargin) / 2, y + h / 2};
}

bool Tframeedit::ErrorMarkShown(int line) const {
  // The line is 1-based; it shows the mark when bit 10 of its markers is set.
  return line > 0 && (synEdit1_->markersAtLine(line - 1) & (1u << kErrorMarker)) != 0;
}

bool Tframeedit::eventFilter(QObject* watched, QEvent* event) {
  if (watched == synEdit1_ && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Any key other than the trigger itself cancels a pending list or hint.
    completionTimer_->stop();
    hintTimer_->stop();
    // Only Ctrl, Shift and Alt are compared, so keypad or other modifier bits do not spoil the
    // match.
    const Qt::KeyboardModifiers mods = key->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    if (key->key() == Qt::Key_Space && mods == Qt::ControlModifier) {
      ShowCompletion();
      return true;
    }
    if (key->key() == Qt::Key_Space && mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
      ShowParameterHint();
      return true;
    }
    if (popup_->isVisible()) {
      switch (key->key()) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown: {
          // Up moves -1, Down +1, PageUp -8 and PageDown +8, clamped to the rows that exist: row 3
          // of 5 with PageDown goes to row 4.
          const int step = key->key() == Qt::Key_Up ? -1 : key->key() == Qt::Key_Down ? 1
                           : key->key() == Qt::Key_PageUp ? -kListRows : kListRows;
          popup_->setCurrentRow(qBound(0, popup_->currentRow() + step, int(popup_->count()) - 1));
          return true;
        }
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Tab:
          AcceptCompletion(popup_->currentRow());
          return true;
        case Qt::Key_Escape:
          CloseCompletion();
          return true;
        default: {
          // Let the editor take the key first, then filter the list by the new text.
          QPointer<Tframeedit> self(this);
          // The QPointer guard skips the refresh if the frame was destroyed while the editor
          // handled the key; returning true keeps the key from being delivered a second time.
          static_cast<QObject*>(synEdit1_)->event(event);
          if (self && popup_->isVisible())
            RefreshCompletion();
          return true;
        }
      }
    }
  } else if (watched == synEdit1_ && event->type() == QEvent::FocusOut) {
    // When focus goes to a click on the popup, the list stays so a double-click can still accept.
    if (!popup_->underMouse())
      CloseCompletion();
  } else if (watched == synEdit1_->viewport() && event->type() == QEvent::Wheel) {
    // Scrolling would move the text out from under the popup.
    CloseCompletion();
  } else if (watched == synEdit1_->viewport() && event->type() == QEvent::MouseButtonPress) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    CloseCompletion();
    if (mouse->button() == Qt::RightButton) {
      // The editor menu then acts where the user clicked.
      const QPoint p = mouse->position().toPoint();
      // The caret moves to the clicked position before the menu request is emitted.
      const long pos = synEdit1_->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMPOINT,
                                                static_cast<unsigned long>(p.x()), long(p.y()));
      synEdit1_->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(pos));
    }
  }
  return QWidget::eventFilter(watched, event);
}
