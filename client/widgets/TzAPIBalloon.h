// A balloon tip pointing at the centre of a widget or at a screen point, with
// a title, an icon and a text; it closes after its time-out, on a click, or
// on the user's next activity, as AutoCloseMode says:
//   0  only by a click or the next show;
//   1  armed 2000 ms after showing, then closed by the first key press, mouse
//      move, button press, wheel turn or change of the focus;
//   2  after TimeOut ms (at least 500);
//   3  after 100 ms per character of title and text (at least 2000).
// Its window belongs to no other widget, so the widget it points at may go
// away while it shows.
#pragma once

#include <memory>

#include <QColor>
#include <QFont>
#include <QMetaObject>
#include <QObject>
#include <QPoint>
#include <QStringList>
#include <QTimer>

namespace mirvanel {

class TzBalloonWindow;

class TzAPIBalloon : public QObject {
  Q_OBJECT
public:
  static constexpr int kMaxTextLength = 256;
  static constexpr int kArmDelayMs = 2000;
  static constexpr int kMinTimeOutMs = 500;
  static constexpr int kMsPerCharacter = 100;
  static constexpr int kMinReadingMs = 2000;
  static constexpr int kFontPointSize = 8;

  explicit TzAPIBalloon(QObject* owner = nullptr);
  ~TzAPIBalloon() override;

  int AutoCloseMode() const { return autoCloseMode_; }
  void SetAutoCloseMode(int mode) { autoCloseMode_ = mode >= 0 && mode <= 3 ? mode : 0; }
  QColor BackGroundColor() const { return backGroundColor_; }
  void SetBackGroundColor(const QColor& color) { backGroundColor_ = color; }
  // 0 none, 1 information, 2 warning, 3 error.
  int BalloonIcon() const { return balloonIcon_; }
  void SetBalloonIcon(int icon) { balloonIcon_ = icon; }
  int TimeOut() const { return timeOut_; }
  void SetTimeOut(int ms) { timeOut_ = ms; }
  QString Title() const { return title_; }
  void SetTitle(const QString& title);  // an empty title is ignored
  QStringList Prompt() const { return prompt_; }
  void SetPrompt(const QStringList& lines);  // ignored when the lines hold only blanks
  // For an owner that must never show an older text again.
  void ClearPrompt() { prompt_.clear(); }
  QFont Font() const { return font_; }
  void SetFont(const QFont& font) { font_ = font; }
  // The text wraps at this width in pixels; -1: no wrapping.
  int MaxTipWidth() const { return maxTipWidth_; }
  void SetMaxTipWidth(int width) { maxTipWidth_ = width; }

  // Ignored for a null widget. With no text (the prompt blank) nothing shows
  // and a balloon that shows closes.
  void ShowAtControl(QWidget* control);
  void ShowAtPoint(int x, int y);
  void Close();
  bool Showing() const { return showing_; }

  // The balloon's own window, for pictures and tests.
  TzBalloonWindow* TipWindow() const { return window_.get(); }

signals:
  void BeforeShow();
  void AfterShow();
  void AfterClose();
  void OnClick();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QString Text() const;
  bool CloseForEmptyText();
  void Prepare(const QPoint& target);
  void TimerFired();
  void Arm();
  void Disarm();
  void CloseNow(bool notify);

  int autoCloseMode_ = 0;
  QColor backGroundColor_;
  int balloonIcon_ = 1;
  int timeOut_ = 5000;
  QString title_;
  QStringList prompt_;
  QFont font_;
  int maxTipWidth_ = -1;

  std::unique_ptr<TzBalloonWindow> window_;
  QTimer timer_;
  bool showing_ = false;
  // Mode 1 after arming: this balloon's own activity watch, never another's.
  bool armed_ = false;
  QMetaObject::Connection focusWatch_;
  QMetaObject::Connection windowWatch_;
};

}  // namespace mirvanel
