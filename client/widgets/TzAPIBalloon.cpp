/*
 * Drives one TzBalloonWindow. The setters keep the title, lines, icon, colour, font and timing,
 * and each show hands these to the window, places it and starts the close timer as AutoCloseMode
 * says. In mode 1 the timer arms the balloon instead of closing it: an application-wide event
 * filter and two focus signals then close it on the user's next activity. Every way out goes
 * through CloseNow, which stops the timer, drops the watch and hides the window together.
 */
#include "client/widgets/TzAPIBalloon.h"

#include <algorithm>
#include <climits>

#include <QApplication>
#include <QKeyEvent>
#include <QPalette>
#include <QWindow>
#include <QWidget>

#include "client/widgets/TextLimit.h"
#include "client/widgets/TzBalloonWindow.h"
#include "platform/qt/ProgramTitle.h"

namespace mirvanel {

// The window has no parent; the unique_ptr owns it, so it lives as long as this object.
TzAPIBalloon::TzAPIBalloon(QObject* owner) : QObject(owner), window_(std::make_unique<TzBalloonWindow>()) {
  backGroundColor_ = QApplication::palette().color(QPalette::ToolTipBase);
  title_ = QString::fromUtf8(kProgramTitle);
  font_ = QApplication::font();
  font_.setPointSize(kFontPointSize);
  timer_.setParent(this);
  timer_.setObjectName("closeTimer");
  timer_.setSingleShot(true);
  // Prepare sets the interval again for every show; this value only holds before the first.
  timer_.setInterval(kArmDelayMs);
  connect(&timer_, &QTimer::timeout, this, &TzAPIBalloon::TimerFired);
  connect(window_.get(), &TzBalloonWindow::Pressed, this, [this] {
    // A press while nothing shows emits nothing.
    if (!showing_) return;
    emit OnClick();
    Close();
  });
}

// Closes without emitting AfterClose.
TzAPIBalloon::~TzAPIBalloon() { CloseNow(false); }

void TzAPIBalloon::SetTitle(const QString& title) {
  if (!title.isEmpty()) title_ = title;
}

void TzAPIBalloon::SetPrompt(const QStringList& lines) {
  // Joined with newlines and trimmed, lines holding only whitespace are refused, and the earlier
  // prompt stays.
  if (!lines.join('\n').trimmed().isEmpty()) prompt_ = lines;
}

QString TzAPIBalloon::Text() const { return prompt_.join('\n').trimmed(); }

void TzAPIBalloon::ShowAtControl(QWidget* control) {
  if (!control) return;
  if (CloseForEmptyText()) return;
  emit BeforeShow();
  // The centre of the widget in global coordinates: at (100,200) with a size of 80 by 20, the
  // point is (140,210).
  const QRect r(control->mapToGlobal(QPoint(0, 0)), control->size());
  Prepare(QPoint(r.left() + r.width() / 2, r.top() + r.height() / 2));
  emit AfterShow();
}

void TzAPIBalloon::ShowAtPoint(int x, int y) {
  if (CloseForEmptyText()) return;
  emit BeforeShow();
  Prepare(QPoint(x, y));
  emit AfterShow();
}

// A tip without text shows nothing: all it does is take away the one that shows.
bool TzAPIBalloon::CloseForEmptyText() {
  if (!Text().isEmpty()) return false;
  Close();
  return true;
}

void TzAPIBalloon::Prepare(const QPoint& target) {
  // A balloon already showing is closed first, so its AfterClose comes before this show's
  // AfterShow, and its timer and watch are reset.
  if (showing_) Close();
  const QString text = Text();
  // The icon is masked to 0..3, and the text is cut to 256 characters counted as code points.
  window_->SetContent(title_, balloonIcon_ & 3, LeftCharacters(text, kMaxTextLength), font_, backGroundColor_,
                      maxTipWidth_);
  window_->Place(target);
  window_->show();
  showing_ = true;
  switch (autoCloseMode_) {
    case 1:
      timer_.setInterval(kArmDelayMs);
      break;
    case 2:
      // Mode 2: a time-out of 200 is raised to 500.
      timer_.setInterval(std::max(timeOut_, kMinTimeOutMs));
      break;
    case 3: {
      // Mode 3 counts the full text, not the cut one: a 12-character title and a 30-character text
      // give 4200 ms, and 10 characters would give 1000, raised to 2000. The 64-bit sum is clamped
      // to INT_MAX.
      const long long ms = (static_cast<long long>(CharacterCount(text)) + CharacterCount(title_)) * kMsPerCharacter;
      timer_.setInterval(static_cast<int>(std::clamp<long long>(ms, kMinReadingMs, INT_MAX)));
      break;
    }
    default:
      break;
  }
  // Mode 0 starts no timer: only a click, Close or the next show ends it.
  if (autoCloseMode_ != 0) timer_.start();
}

void TzAPIBalloon::TimerFired() {
  timer_.stop();
  // Mode 1's timer arms the watch; the other modes close.
  if (autoCloseMode_ == 1) Arm();
  else Close();
}

void TzAPIBalloon::Arm() {
  // Arming twice would add the filter and connections twice; a balloon closed before the timer
  // fired is never armed.
  if (armed_ || !showing_) return;
  armed_ = true;
  qApp->installEventFilter(this);
  // The handles let Disarm drop exactly these connections.
  focusWatch_ = connect(qApp, &QApplication::focusChanged, this, &TzAPIBalloon::Close);
  windowWatch_ = connect(qApp, &QGuiApplication::focusWindowChanged, this, &TzAPIBalloon::Close);
}

void TzAPIBalloon::Disarm() {
  if (!armed_) return;
  armed_ = false;
  // qApp may already be gone when the destructor runs.
  if (qApp) qApp->removeEventFilter(this);
  disconnect(focusWatch_);
  disconnect(windowWatch_);
}

bool TzAPIBalloon::eventFilter(QObject* watched, QEvent* event) {
  if (armed_) {
    switch (event->type()) {
      case QEvent::KeyPress:
        // Holding a key down doesn't close it; only a fresh press does.
        if (!static_cast<QKeyEvent*>(event)->isAutoRepeat()) Close();
        break;
      case QEvent::MouseMove:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
        Close();
        break;
      default:
        break;
    }
  }
  // Events always pass on: the filter only watches.
  return QObject::eventFilter(watched, event);
}

void TzAPIBalloon::Close() { CloseNow(true); }

void TzAPIBalloon::CloseNow(bool notify) {
  // Closing a hidden balloon, or closing twice, emits nothing.
  if (!showing_) return;
  showing_ = false;
  timer_.stop();
  Disarm();
  window_->hide();
  if (notify) emit AfterClose();
}

}  // namespace mirvanel
