// Answers the next real message boxes (QMessageBox) with keys as a user
// presses them: once a box is the active window with the focus on a button,
// the keys go to that button. What each box showed is noted.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QKeySequence>
#include <QList>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <vector>

namespace mirvanel::test {

inline constexpr int kQuestionWaitMs = 30000;

struct SeenQuestion {
  bool shown = false;
  QString title;
  QString text;
  QStringList buttons;    // their texts
  QString defaultButton;  // its text
  QString focused;        // the button holding the focus when the box came up
  QString pressed;        // the button the keys pressed; "" when none did
  bool closed = false;    // the keys ended the box
};

// One key sequence per box, in the order the boxes come; an empty sequence
// closes its box as a window manager does.
inline std::shared_ptr<std::vector<SeenQuestion>> AnswerQuestions(const QList<QKeySequence>& keys) {
  auto seen = std::make_shared<std::vector<SeenQuestion>>(keys.size());
  auto next = std::make_shared<int>(0);
  auto* timer = new QTimer(qApp);
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, seen, next, keys] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    timer->stop();  // the waits below run the event loop: no second visit meanwhile
    SeenQuestion& s = (*seen)[static_cast<std::size_t>(*next)];
    const QKeySequence& press = keys[(*next)++];
    s.shown = true;
    // Generous: on a loaded machine activation can take seconds; only a fault waits it out.
    const bool ready = QTest::qWaitFor(
        [box] { return QApplication::activeWindow() == box && qobject_cast<QPushButton*>(box->focusWidget()); },
        kQuestionWaitMs);
    s.title = box->windowTitle();
    s.text = box->text();
    for (QAbstractButton* b : box->buttons()) s.buttons << b->text();
    if (box->defaultButton()) s.defaultButton = box->defaultButton()->text();
    auto* focus = qobject_cast<QPushButton*>(box->focusWidget());
    if (focus) s.focused = focus->text();
    QObject::connect(box, &QMessageBox::buttonClicked, box, [seen, &s](QAbstractButton* b) { s.pressed = b->text(); });
    if (ready && focus) {
      if (press.isEmpty())
        box->close();
      else
        QTest::keySequence(focus, press);
    }
    // A button's own shortcut clicks a moment later.
    s.closed = QTest::qWaitFor([box] { return !box->isVisible(); }, kQuestionWaitMs);
    if (!s.closed) box->reject();  // keys that answer nothing must not hang the test
    if (*next < keys.size())
      timer->start();
    else
      timer->deleteLater();
  });
  timer->start();
  return seen;
}

// The rows of a replace question, "아니오(&N)" its default: only Y replaces.
// Columns "keys" and "replaced".
inline void AddReplaceQuestionRows() {
  QTest::addColumn<QKeySequence>("keys");
  QTest::addColumn<bool>("replaced");
  QTest::newRow("y") << QKeySequence(Qt::Key_Y) << true;
  QTest::newRow("n") << QKeySequence(Qt::Key_N) << false;
  QTest::newRow("enter") << QKeySequence(Qt::Key_Return) << false;
  QTest::newRow("escape") << QKeySequence(Qt::Key_Escape) << false;
}

inline std::shared_ptr<SeenQuestion> AnswerNextQuestion(const QKeySequence& keys) {
  auto all = AnswerQuestions({keys});
  return std::shared_ptr<SeenQuestion>(all, &all->front());
}

}  // namespace mirvanel::test
