// Shared by the editor tests: a small completion file and editor helpers.
#pragma once

#include "Tframeedit.h"

#include <Qsci/qsciscintilla.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QString>

namespace editortest {

// Two objects with sections, a "null" section for every other word, and item
// lines of each shape the insert rule knows.
inline const char* const kProposals =
    "myutil,jsblog\r\n"
    "<myutil_itemlist>\r\n"
    "function getfile(path) : reads a file\r\n"
    "function savefile(path, text) : writes a file\r\n"
    "myutil.version: the version text\r\n"
    "</myutil_itemlist>\r\n"
    "<jsblog_itemlist>\r\n"
    "function post(title, body) : 글을 올립니다\r\n"
    "</jsblog_itemlist>\r\n"
    "<null_itemlist>\r\n"
    "function alert(text) : shows a text\r\n"
    "Now now(x)\r\n"
    "</null_itemlist>\r\n";

// Puts the caret after the first occurrence of `marker` in the text ("|" by
// convention), removing the marker; positions come from the editor's own calls.
inline void SetTextWithCaret(Tframeedit& frame, const QString& textWithBar) {
  const qsizetype bar = textWithBar.indexOf(QLatin1Char('|'));
  QString text = textWithBar;
  if (bar >= 0)
    text.remove(bar, 1);
  QsciScintilla* e = frame.SynEdit1();
  e->setText(text);
  if (bar < 0) {
    e->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    return;
  }
  const QString before = textWithBar.left(bar);
  const int line = int(before.count(QLatin1Char('\n')));
  const int index = int(before.size() - (before.lastIndexOf(QLatin1Char('\n')) + 1));
  e->setCursorPosition(line, index);
}

// Types any text, Korean included (QTest::keyClicks knows ASCII only).
inline void TypeText(QWidget* widget, const QString& text) {
  for (QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, c == QLatin1Char(' ') ? Qt::Key_Space : Qt::Key_unknown, Qt::NoModifier, c);
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, c == QLatin1Char(' ') ? Qt::Key_Space : Qt::Key_unknown, Qt::NoModifier, c);
    QCoreApplication::sendEvent(widget, &release);
  }
}

// The text with "|" at the caret.
inline QString TextWithCaret(const Tframeedit& frame) {
  QsciScintilla* e = frame.SynEdit1();
  const long caret = e->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
  const long length = e->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
  return e->text(0, int(caret)) + QLatin1Char('|') + e->text(int(caret), int(length));
}

}  // namespace editortest
